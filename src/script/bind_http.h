// bind_http.h - the FFI::Misc methods that start HTTP requests from scripts.
#pragma once

struct EngineContext;

// Defines FFI::Misc#http_* on FFI::Misc, which must exist (after bind_misc). Main
// thread, at registration.
void bind_http(EngineContext *ctx);
