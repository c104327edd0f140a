#pragma once

#include <stop_token>
#include <string>

// A blocking download of `url` with the HTTP client into `path`: the body goes to
// `path` + "_tempfile" through a 102400-byte receive buffer and is moved into place once complete.
// Returns the error text, empty on success; the temporary file is removed after a failure.
// Stops early, as an error, once `stop` is requested. Connects within 15 s and fails when no byte
// arrives for 60 s, so that it cannot hang.
std::string httpClientDownload(const std::string& url, const std::string& path, std::stop_token stop = {});
