// http_client.h - the engine's asynchronous HTTP client for scripts. Its transfer callbacks
// run on the platform HTTP library's threads and hand messages to the simulation thread.
#pragma once

struct EngineContext;

// Applies the messages the transfers produced since the last tick (progress, headers, data,
// completion) to their script receivers. Simulation thread, inside a tick.
void http_drain_messages(EngineContext *ctx);
// Closes the session and its message queue. Main thread, at shutdown.
void http_client_shutdown();
