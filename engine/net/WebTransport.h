#pragma once

#include <memory>
#include <string_view>

#include "engine/net/WebTransfer.h"

namespace engine {

class Engine;

// Moves the bytes of one kind of URL. A transport finishes every transfer it is given, from any
// thread, and stops early once the transfer reports stopped(). Each scheme is added here, in
// forUrl(), without touching WebRequest or its users.
class WebTransport {
public:
    virtual ~WebTransport() = default;
    // Main thread, with `engine` the one the request was sent on.
    virtual void start(std::shared_ptr<WebTransfer> transfer, Engine& engine) = 0;

    // The transport for the scheme of `url`, or nullptr when no transport serves it.
    static WebTransport* forUrl(std::string_view url);
};

// A transport whose whole transfer is one blocking job on the worker pool.
class WorkerTransport : public WebTransport {
public:
    void start(std::shared_ptr<WebTransfer> transfer, Engine& engine) final;

protected:
    // Finishes `transfer`, or returns early once transfer.keepGoing() is false. An exception
    // finishes the transfer as a connection error with its message.
    virtual void run(WebTransfer& transfer) const = 0;
};

}  // namespace engine
