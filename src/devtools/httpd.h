// httpd.h - the development HTTP server: complete requests are handed to the runtime once per
// tick; pending ones are answered 503 at shutdown.
#pragma once

struct EngineContext;

// Hands each request completed since the last tick to the runtime's new_http_request.
// Simulation thread, inside a tick.
void httpd_poll(EngineContext *ctx);
// Answers pending requests with 503 and closes the listening socket. Main thread, at shutdown.
void httpd_shutdown();
