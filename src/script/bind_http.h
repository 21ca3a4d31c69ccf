// bind_http.h - the FFI::Misc methods that start HTTP requests from scripts.
#pragma once

struct EngineContext;
struct RClass;

void bind_http(EngineContext *ctx, RClass *misc); // defines FFI::Misc#http_* on misc
