// hotload_bench - one poll of hot reload over 200 watched files, as the runtime makes it once
// a second: every file's stamp (stat through the virtual file system) compared with the last.
// No file changes, so the cost is the poll alone.
#include <benchmark/benchmark.h>

#include <SDL.h>
#include <mruby.h>
#include <mruby/compile.h>
#include <physfs.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/log.h"
#include "script/bind_draw.h"
#include "script/bind_ffi.h"
#include "script/bridge.h"
#include "script/bridge_runtime.h"
#include "script/bridge_tessar.h"
#include "script/draw_symbols.h"
#include "script/engine_context.h"

static std::string make_game(int files)
{
    // A fixed directory name, so each run overwrites the same 200 files. create_directories does
    // not fail when the directory already exists.
    std::string dir = std::filesystem::temp_directory_path() / "tessaroven_hotload_bench";
    std::filesystem::create_directories(dir + "/app");
    for (int i = 0; i < files; i++) {
        // Each file holds one empty method definition.
        std::ofstream(dir + "/app/file_" + std::to_string(i) + ".rb") << "def f_" << i << "; end\n";
    }
    return dir;
}

static void BM_PollTwoHundredFiles(benchmark::State &state)
{
    std::string dir = make_game(200);
    // Logging and PhysicsFS are set up once per process, even when this benchmark runs several
    // times.
    static bool ready = log_init() && PHYSFS_init(nullptr);
    (void)ready;
    PHYSFS_mount(dir.c_str(), nullptr, 0);
    // A fresh engine context and interpreter for each run. The interpreter is closed at the end of
    // the run.
    engine = EngineContext{};
    engine_context_attach(&engine, mrb_open());
    tessar_load_library(engine.mrb);
    char exe[] = "tessaroven";
    char *argv[] = { exe };
    engine_set_args(&engine, 1, argv);
    draw_intern_symbols(&engine);
    bind_ffi(&engine);
    bind_draw(&engine);
    runtime_create(&engine, 1, argv, 1280, 720, true);
    // Registers all 200 files as required, has hotload_init take their current stamps, then
    // defines the poll that each iteration calls.
    mrb_load_string(engine.mrb, "200.times { |i| $vyr.required_files << \"app/file_#{i}.rb\" };"
                                "$vyr.hotload_init;"
                                "def __bench_poll__; $vyr.files_to_reload.each { |f| $vyr.reload_if_needed(f) }; end");
    bridge_check_exception(engine.mrb);
    mrb_state *mrb = engine.mrb;
    mrb_sym poll = mrb_intern_lit(mrb, "__bench_poll__");
    // No file changes between polls, so reload_if_needed only compares stamps and never reloads.
    for (auto _ : state) {
        int ai = mrb_gc_arena_save(mrb);
        mrb_funcall_argv(mrb, mrb_top_self(mrb), poll, 0, nullptr);
        mrb_gc_arena_restore(mrb, ai);
    }
    state.counters["files"] = (double)(200 + 6);
    mrb_close(mrb);
    PHYSFS_unmount(dir.c_str());
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_PollTwoHundredFiles)->Unit(benchmark::kMicrosecond);
