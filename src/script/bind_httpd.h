// bind_httpd.h - FFI::Misc#httpserver_init and #http_respond: the script side's entry points
// into the development server.
#pragma once

struct EngineContext;

// Adds the two methods to FFI::Misc (which must exist). Main thread, at registration.
void bind_httpd(EngineContext *ctx);
