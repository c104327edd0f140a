/*
 * Passes a transfer on to the engine's network thread, or finishes it with a connection error if
 * getting that thread throws a std::logic_error.
 */
#include "engine/net/HttpTransport.h"

#include <stdexcept>

#include "engine/net/NetworkThread.h"

namespace engine {

void HttpTransport::start(std::shared_ptr<WebTransfer> transfer, Engine& engine) {
    std::shared_ptr<NetworkThread> thread;
    try {
        thread = NetworkThread::of(engine);
    } catch (const std::logic_error& e) {
        transfer->finish(WebResult::ConnectionError, e.what());
        return;
    }
    thread->add(std::move(transfer));
}

}  // namespace engine
