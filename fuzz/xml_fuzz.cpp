// xml_fuzz - libFuzzer target for the XML parser: any bytes must give a clean answer, call
// finish exactly once and hand callbacks readable slices.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "services/xml.h"

// The target links xml.cpp alone; files never reach it.
char *file_read_all(const char *, size_t *out_len)
{
    if (out_len)
        *out_len = 0;
    return nullptr;
}

struct FuzzState
{
    int finishes, depth;
};

static void touch(const char *p, uint32_t len)
{
    if (len && (p == nullptr || memchr(p, 0, len)))
        abort(); // every byte read: ASan sees strays
}

static int check(XmlParseContext *ctx)
{
    touch(ctx->name, ctx->name_len);
    touch(ctx->data, ctx->data_len);
    return 1;
}
static int on_start(XmlParseContext *ctx)
{
    ((FuzzState *)ctx->user)->depth++;
    return check(ctx);
}
static int on_end(XmlParseContext *ctx)
{
    if (--((FuzzState *)ctx->user)->depth < 0)
        abort();
    return check(ctx);
}
static int on_finish(XmlParseContext *ctx)
{
    ((FuzzState *)ctx->user)->finishes++;
    return 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzState st{};
    XmlParseContext ctx{};
    ctx.user = &st;
    ctx.finish = on_finish;
    ctx.element_start = on_start;
    ctx.element_end = on_end;
    ctx.content = ctx.attribute = ctx.processing_instruction = check;
    int answer = xml_parse((const char *)data, size, &ctx);
    if (st.finishes != 1 || (answer == 1) != (ctx.status == 1) || (ctx.message == nullptr) != (answer == 1))
        abort();
    if (answer == 1 && st.depth != 0)
        abort();
    return 0;
}
