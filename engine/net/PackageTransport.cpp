/*
 * Reads one package entry on a pool worker and turns what comes of it, bytes or an exception, into
 * the transfer's finish.
 */
#include "engine/net/PackageTransport.h"

#include "engine/net/ApplicationPackage.h"
#include "engine/net/LocalUrl.h"

namespace engine {

void PackageTransport::run(WebTransfer& transfer) const {
    using Kind = ApplicationPackageError::Kind;
    try {
        // keepGoing() also applies the deadline: when time runs out it finishes the transfer
        // before answering false, so the Stopped case below has nothing to report.
        transfer.succeed(ApplicationPackage::readUrl(transfer.url(), [&] { return transfer.keepGoing(); }));
    } catch (const UrlError& e) {
        transfer.finish(WebResult::ConnectionError, e.what());
    } catch (const ApplicationPackageError& e) {
        switch (e.kind()) {
            case Kind::Stopped:
                break;  // aborted or timed out: already finished
            case Kind::Damaged:
                transfer.finish(WebResult::DataProcessingError, e.what());
                break;
            case Kind::NotFound:
            case Kind::Io:
                transfer.finish(WebResult::ConnectionError, e.what());
                break;
        }
    }
}

}  // namespace engine
