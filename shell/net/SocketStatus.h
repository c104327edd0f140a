#pragma once

namespace GameLib::socket {

// The values of the socket status channel.
enum class SocketStatus : int {
    Success = 1,  // a connection completed; sent once by the first handlerRecivePack after it
    Failed = 2,   // a connect completed with an error
    Linking = 3,  // never sent: for the scripts' own use
    Closed = 4,   // by every close, and once when the server ends the connection
};

}  // namespace GameLib::socket
