// bind_httpd.h - FFI::Misc#httpserver_init, #httpserver_port and #http_respond: the script
// side's entry points into the development server.
#pragma once

struct EngineContext;

// Adds the three methods to FFI::Misc (which must exist). Main thread, at registration.
void bind_httpd(EngineContext *ctx);
