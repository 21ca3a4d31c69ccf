// http_client_internal.h - what the HTTP client's two halves share: the client state and the
// message format that the transfer thread's events write and the drain reads.
#pragma once

#include <SDL_atomic.h>

#include "base/cmdbuf.h"
#include "platform/platform_http.h"
#include "services/http_client.h"

constexpr uint32_t HTTP_CHUNK_BYTES = 8192; // upload reads and data messages, at most
// Body bytes a data message carries at most: with its request, kind and count words and the
// NUL it then fills a buffer of HTTP_CHUNK_BYTES exactly, where 8192 would take one of twice that.
constexpr uint32_t HTTP_DATA_MESSAGE_BYTES = HTTP_CHUNK_BYTES - 20;
constexpr const char *HTTP_LOG = "HTTP";

// A message: the request (8-byte raw value), one of these kinds (32-bit), then the payload.
enum HttpMessageKind : int32_t
{
    HTTP_MSG_WRITTEN = 0, // 32-bit count of upload bytes the server has taken
    HTTP_MSG_STATUS = 1,  // 32-bit status code
    HTTP_MSG_LENGTH = 2,  // 8-byte Content-Length
    HTTP_MSG_HEADER = 3,  // name and value strings
    HTTP_MSG_DATA = 4,    // the bytes as one string
    HTTP_MSG_DONE = 5,    // 32-bit failed flag
};

// What a queued message costs in the queued total: its whole buffer, not only the bytes it
// carries, so messages of one byte each pause a transfer as surely as full ones.
inline int http_message_cost(const CommandBuffer *buf)
{
    return (int)(buf->cap + sizeof(CommandBuffer));
}

struct HttpClient
{
    PlatformHttp *http;        // NULL until the first request
    CommandQueue *queue;       // "threadstream": events push, the drain pops
    HttpClientRequest *live;   // started and not yet done; simulation thread only
    SDL_atomic_t queued_bytes; // http_message_cost of every queued message
    SDL_atomic_t paused;       // a data event paused its transfer since the last resume
};

extern HttpClient http_client;
extern const PlatformHttpEvents HTTP_CLIENT_EVENTS; // http_client_events.cpp
