// json_xml_bench - FFI::Misc#parse_json and #parse_xml in a real interpreter against cJSON's
// own parse of the same text: a 1 MB JSON array of small objects and the 1 MB tile document.
// The Paired benchmarks alternate the runs being compared and report the ratio of their
// times, which holds up better than separate runs on a busy machine.
#include <benchmark/benchmark.h>

#include <cjson/cJSON.h>
#include <mruby.h>
#include <mruby/string.h>

#include <chrono>
#include <functional>
#include <string>

#include "script/bind_misc.h"
#include "script/bind_parse.h"
#include "script/engine_context.h"

static std::string json_document()
{
    std::string doc = "[";
    // Objects are appended until the text reaches 1,000,000 bytes, so it ends slightly over. Only
    // the first object has no leading comma.
    for (int n = 0; doc.size() < 1000000; n++) {
        if (n)
            doc += ",";
        doc += "{\"id\":" + std::to_string(n) + ",\"x\":12,\"y\":34.5,\"kind\":\"grass\",\"solid\":false}";
    }
    return doc + "]";
}

static std::string tile_document()
{
    std::string doc = "<map>\n";
    // Each element carries three attributes and an &amp; entity in its text, so the parse handles
    // both.
    for (int n = 0; doc.size() < 1000000; n++) {
        doc += "<tile id=\"" + std::to_string(n) + "\" x=\"12\" y=\"34\">grass &amp; stone</tile>\n";
    }
    return doc + "</map>\n";
}

struct Interp
{
    mrb_state *mrb;
    mrb_value misc;
};

// Opens a fresh interpreter with only FFI::Misc and the parse bindings. The static context is
// attached anew on each call. The caller must close the returned interpreter.
static Interp interp_open()
{
    static EngineContext ctx;
    engine_context_attach(&ctx, mrb_open());
    ctx.ffi_module = mrb_define_module(ctx.mrb, "FFI");
    RClass *misc_class = mrb_define_class_under(ctx.mrb, ctx.ffi_module, "Misc", ctx.mrb->object_class);
    engine_classes<MiscClasses>(&ctx)->misc = misc_class;
    bind_parse(&ctx);
    mrb_value misc = mrb_obj_new(ctx.mrb, misc_class, 0, nullptr);
    // Registered so the receiver survives collections during the timed calls.
    mrb_gc_register(ctx.mrb, misc);
    return { ctx.mrb, misc };
}

static void BM_CjsonParseOnly(benchmark::State &state)
{
    std::string doc = json_document();
    for (auto _ : state) {
        // The timed cost is parse and delete together.
        cJSON *tree = cJSON_ParseWithLengthOpts(doc.data(), doc.size(), nullptr, 0);
        benchmark::DoNotOptimize(tree);
        cJSON_Delete(tree);
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)doc.size());
}
BENCHMARK(BM_CjsonParseOnly)->Unit(benchmark::kMillisecond);

static void run_method(benchmark::State &state, const char *method, const std::string &doc, bool xml)
{
    Interp in = interp_open();
    mrb_value text = mrb_str_new(in.mrb, doc.data(), (mrb_int)doc.size());
    mrb_gc_register(in.mrb, text);
    for (auto _ : state) {
        int ai = mrb_gc_arena_save(in.mrb);
        // parse_xml gets true as its second argument; parse_json gets the text alone.
        mrb_value v = xml ? mrb_funcall(in.mrb, in.misc, method, 2, text, mrb_true_value())
                          : mrb_funcall(in.mrb, in.misc, method, 1, text);
        // A nil result or a raised exception marks the run as failed.
        if (mrb_nil_p(v) || in.mrb->exc)
            state.SkipWithError("parse failed");
        mrb_gc_arena_restore(in.mrb, ai);
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)doc.size());
    mrb_close(in.mrb);
}

static void BM_ParseJson(benchmark::State &state)
{
    run_method(state, "parse_json", json_document(), false);
}
BENCHMARK(BM_ParseJson)->Unit(benchmark::kMillisecond);

static void BM_ParseXmlTiles(benchmark::State &state)
{
    run_method(state, "parse_xml", tile_document(), true);
}
BENCHMARK(BM_ParseXmlTiles)->Unit(benchmark::kMillisecond);

static double seconds_of(const std::function<void()> &f)
{
    auto t0 = std::chrono::steady_clock::now();
    // Wall time on the steady clock, so clock adjustments can't skew the sums.
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// ratio: parse_json time / cJSON parse-and-delete time of the same text.
static void BM_PairedParseJsonOverCjson(benchmark::State &state)
{
    std::string doc = json_document();
    Interp in = interp_open();
    mrb_value text = mrb_str_new(in.mrb, doc.data(), (mrb_int)doc.size());
    mrb_gc_register(in.mrb, text);
    double cjson = 0, ours = 0;
    for (auto _ : state) {
        // Within each iteration the two parses run back to back on the same text. Both times are
        // summed across the 40 iterations.
        cjson += seconds_of([&] { cJSON_Delete(cJSON_ParseWithLengthOpts(doc.data(), doc.size(), nullptr, 0)); });
        int ai = mrb_gc_arena_save(in.mrb);
        ours += seconds_of([&] { mrb_funcall(in.mrb, in.misc, "parse_json", 1, text); });
        // Resetting the arena drops the parse result, so the next iteration starts from the same
        // arena index.
        mrb_gc_arena_restore(in.mrb, ai);
    }
    state.counters["cjson_ms"] = cjson * 1000 / (double)state.iterations();
    state.counters["parse_json_ms"] = ours * 1000 / (double)state.iterations();
    // Example: 0.4 s of parse_json against 0.1 s of cJSON over all iterations gives a ratio of 4.
    state.counters["ratio"] = ours / cjson;
    mrb_close(in.mrb);
}
BENCHMARK(BM_PairedParseJsonOverCjson)->Unit(benchmark::kMillisecond)->Iterations(40);

// ratio: parse_xml time of the tile document / parse_json time of the JSON text, per byte.
static void BM_PairedParseXmlOverParseJson(benchmark::State &state)
{
    std::string json = json_document(), xml = tile_document();
    Interp in = interp_open();
    mrb_value json_text = mrb_str_new(in.mrb, json.data(), (mrb_int)json.size());
    mrb_value xml_text = mrb_str_new(in.mrb, xml.data(), (mrb_int)xml.size());
    mrb_gc_register(in.mrb, json_text);
    mrb_gc_register(in.mrb, xml_text);
    double tj = 0, tx = 0;
    for (auto _ : state) {
        int ai = mrb_gc_arena_save(in.mrb);
        tj += seconds_of([&] { mrb_funcall(in.mrb, in.misc, "parse_json", 1, json_text); });
        mrb_gc_arena_restore(in.mrb, ai);
        tx += seconds_of([&] { mrb_funcall(in.mrb, in.misc, "parse_xml", 2, xml_text, mrb_true_value()); });
        // Reset after each parse, so neither result is kept by the arena.
        mrb_gc_arena_restore(in.mrb, ai);
    }
    state.counters["parse_json_ms"] = tj * 1000 / (double)state.iterations();
    state.counters["parse_xml_ms"] = tx * 1000 / (double)state.iterations();
    // The two documents differ in length, so each time is divided by its text's size first.
    // Example: 2 s over 1,000,000 bytes against 1 s over 1,000,000 bytes gives 2.0.
    state.counters["ratio_per_byte"] = (tx / (double)xml.size()) / (tj / (double)json.size());
    mrb_close(in.mrb);
}
BENCHMARK(BM_PairedParseXmlOverParseJson)->Unit(benchmark::kMillisecond)->Iterations(40);
