// bridge_httpd.h - hands the development server's complete requests to the runtime object.
#pragma once

struct EngineContext;

// Polls the server once and calls the runtime's new_http_request for each request completed
// in this step, oldest first. Simulation thread, inside a tick.
void httpd_deliver_requests(EngineContext *ctx);
