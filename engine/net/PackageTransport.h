#pragma once

#include "engine/net/WebTransport.h"

namespace engine {

// "jar:file://<package>!/<entry>" URLs: entries of the application package.
class PackageTransport : public WorkerTransport {
protected:
    void run(WebTransfer& transfer) const override;
};

}  // namespace engine
