#pragma once

#include "engine/net/WebTransport.h"

namespace engine {

// http:// and https:// URLs, on the engine's network thread.
class HttpTransport : public WebTransport {
public:
    void start(std::shared_ptr<WebTransfer> transfer, Engine& engine) override;
};

}  // namespace engine
