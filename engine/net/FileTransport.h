#pragma once

#include "engine/net/WebTransport.h"

namespace engine {

// "file://" URLs: regular files, and pipes, which are read until their writer closes them.
class FileTransport : public WorkerTransport {
protected:
    void run(WebTransfer& transfer) const override;
};

}  // namespace engine
