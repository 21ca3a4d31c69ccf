// httpd.cpp - the development HTTP server. It is not started yet (FFI::Misc#httpserver_init is
// not bound), so no request ever arrives and there is nothing to shut down.
#include "devtools/httpd.h"

void httpd_poll(EngineContext *)
{}

void httpd_shutdown()
{}
