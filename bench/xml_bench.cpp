// xml_bench - xml_parse with callbacks that do nothing, over a 1 MB document of tile
// elements inside one root and over a single 4 MB text node. Reports MB/s (bytes_per_second).
#include <benchmark/benchmark.h>

#include <string>

#include "services/xml.h"

static int go_on(XmlParseContext *)
{
    return 1;
}

static std::string tile_document()
{
    std::string doc = "<map>\n";
    // The loop stops once the document reaches 1,000,000 bytes, so the last tile and the closing
    // root tag take it slightly past 1 MB.
    for (int n = 0; doc.size() < 1000000; n++) {
        doc += "<tile id=\"" + std::to_string(n) + "\" x=\"12\" y=\"34\">grass &amp; stone</tile>\n";
    }
    return doc + "</map>\n";
}

static std::string text_document()
{
    std::string doc = "<text>";
    // Each phrase adds 44 bytes, and appending stops at the first size of 4,000,000 or more.
    for (int n = 0; doc.size() < 4000000; n++)
        doc += "the quick brown fox jumps over the lazy dog ";
    return doc + "</text>";
}

static void run(benchmark::State &state, const std::string &doc)
{
    XmlParseContext ctx{};
    ctx.begin = ctx.finish = ctx.element_start = ctx.content = go_on;
    ctx.attribute = ctx.element_end = ctx.processing_instruction = go_on;
    for (auto _ : state) {
        // A zero answer ends the benchmark with the parser's message instead of timing a failed
        // parse.
        if (!xml_parse(doc.data(), doc.size(), &ctx))
            state.SkipWithError(ctx.message);
    }
    // The byte count is iterations times document size, so Google Benchmark reports throughput
    // over the whole document.
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)doc.size());
}

static void BM_TileDocument1MB(benchmark::State &state)
{
    // The document is built before run's timing loop, so its construction is never measured.
    run(state, tile_document());
}
BENCHMARK(BM_TileDocument1MB)->Unit(benchmark::kMillisecond);

static void BM_TextNode4MB(benchmark::State &state)
{
    run(state, text_document());
}
BENCHMARK(BM_TextNode4MB)->Unit(benchmark::kMillisecond);
