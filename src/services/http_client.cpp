// http_client.cpp - the HTTP client. No request can be started yet (FFI::Misc#http_* are not
// bound), so there is never a message to drain or a session to close.
#include "services/http_client.h"

void http_drain_messages(EngineContext *)
{}

void http_client_shutdown()
{}
