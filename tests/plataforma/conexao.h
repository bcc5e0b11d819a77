// The connection under a request, for the faults that a front end or a network inflicts on it:
// a reset (the peer sees ECONNRESET, nothing of an answer) or a close (the peer sees the end of
// the stream). The HTTP library does not hand its socket to a handler, so it is found by the
// request's two ends; the library's own writes then fail and it lets the connection go.
#pragma once

#include <httplib.h>

namespace plataforma {

// Resets the connection that `req` came on. A socket that cannot be found (never seen) is said
// on standard error, and the request is then answered as usual.
void resetarConexao(const httplib::Request& req);
// Closes the connection that `req` came on, both ways, without a reset.
void fecharConexao(const httplib::Request& req);

}  // namespace plataforma
