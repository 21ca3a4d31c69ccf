// simulation_tick against a recording stub runtime: the order of its calls into the script
// side, the frame it queues, the background pause, hot reloads and the interpreter's arena.
#include <SDL.h>
#include <mruby.h>
#include <mruby/array.h>
#include <mruby/compile.h>
#include <mruby/dump.h>
#include <mruby/proc.h>
#include <mruby/string.h>
#include <mruby/variable.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/simulation.h"
#include "base/frame_sync.h"
#include "base/log.h"
#include "base/metadata.h"
#include "render/draw_stream.h"
#include "render/render_context.h"
#include "script/bind_draw.h"
#include "script/bridge_runtime.h"
#include "script/draw_symbols.h"
#include "script/engine_context.h"
#include "script/script.h"
#include "unit/vfs_fixture.h"

// Answers what the engine asks, and records every call by name.
static const char *STUB_RUNTIME = R"RUBY(
class StubPass
  attr_accessor :colour, :clear
  def initialize(colour, clear); @colour = colour; @clear = clear; end
  def background_color; @colour; end
  def clear_before_render; @clear; end
end

class StubRuntime
  attr_accessor :calls, :reload_list, :passes_answer, :quit, :targets, :sizes
  def initialize
    @calls = []
    @reload_list = []
    @passes_answer = []
    @targets = {}
    @quit = false
  end
  def record(name); @calls << name; nil; end
  def get_ruby_reload_list; record(:get_ruby_reload_list); l = @reload_list; @reload_list = []; l; end
  def current_fps(s, r); record(:current_fps); end
  def device_and_render_sizes(*a); record(:device_and_render_sizes); @sizes = a; end
  def set_resize_occurred(v); record(:set_resize_occurred); end
  def __sdl_tick__(t); record(:__sdl_tick__); end
  def reload_complete; record(:reload_complete); end
  def file_loaded(p); record(:file_loaded); (@loaded ||= []) << p; end
  def file_load_failed(p, e); record(:file_load_failed); (@failed ||= []) << [p, e.is_a?(Exception) ? e.message : e]; end
  def loaded; @loaded || []; end
  def failed; @failed || []; end
  def pixel_arrays; record(:pixel_arrays); end
  def passes; record(:passes); @passes_answer; end
  def take_screenshot; record(:take_screenshot); false; end
  def target(p); @targets[p]; end
  def render_transient(p); p.clear == :transient; end
  def render_width(p); 100; end
  def render_height(p); 50; end
  def audio; record(:audio); {}; end
  def quit_requested?; record(:quit_requested?); @quit; end
  def new_log_entry(*a); record(:new_log_entry); end
  def ffi_draw; nil; end
  %w[left right].each do |side|
    %w[x y].each do |axis|
      (1..4).each { |n| define_method("#{side}_analog_#{axis}_player_#{n}") { |v| record(:analog) } }
    end
  end
  def left_controller_position(*a); record(:position); end
  def right_controller_position(*a); record(:position); end
  def headset_position(*a); record(:position); end
end
$stub = StubRuntime.new
)RUBY";

// The messages capture_log received, reset in each SetUp.
static std::vector<std::string> logged;

// Ignores category and priority and keeps only the text, so a test can count and match logged
// lines.
static void capture_log(void *, int, SDL_LogPriority, const char *message)
{
    logged.push_back(message);
}

// Each test gets a fresh command buffer pool and log, and an offscreen render context drawn by a
// software renderer into a 64x64 surface. It also gets a new interpreter whose runtime is $stub.
// TearDown undoes all of this in the reverse order.
class SimulationTest : public VfsTest
{
protected:
    SDL_Surface *surface = nullptr;
    SDL_LogOutputFunction saved_log = nullptr;
    void *saved_log_data = nullptr;

    void SetUp() override
    {
        VfsTest::SetUp();
        ASSERT_TRUE(cmdbuf_pool_init());
        ASSERT_TRUE(log_init());
        surface = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_ABGR8888);
        // simulation_tick queues its frames on this context's frames queue, which the tests pop
        // and inspect.
        engine_render_context = render_context_create_offscreen(SDL_CreateSoftwareRenderer(surface), 1, nullptr);
        ASSERT_NE(engine_render_context, nullptr) << SDL_GetError();
        engine_context_attach(&engine, mrb_open());
        // argv is char **, so the program name needs a writable array rather than a literal.
        char exe[] = "tessaroven";
        char *argv[] = { exe };
        engine_set_args(&engine, 1, argv);
        mrb_load_string(engine.mrb, STUB_RUNTIME);
        // Stops the fixture if the stub's source raised, since every test calls into $stub.
        ASSERT_EQ(engine.mrb->exc, nullptr);
        engine.runtime = stub();
        // A paused flag left set by an earlier test would make every tick do nothing.
        SDL_AtomicSet(&frame_sync.background_paused, 0);
        logged.clear();
        // The previous output function is saved, so capture_log only receives messages while a
        // test runs.
        SDL_LogGetOutputFunction(&saved_log, &saved_log_data);
        SDL_LogSetOutputFunction(capture_log, nullptr);
    }

    void TearDown() override
    {
        SDL_LogSetOutputFunction(saved_log, saved_log_data);
        // Frames a test did not pop go back to the pool before the context and the pool are torn
        // down.
        while (CommandBuffer *b = cmdqueue_pop(engine_render_context->frames)) {
            cmdbuf_release(b);
        }
        render_context_destroy(engine_render_context);
        engine_render_context = nullptr;
        SDL_FreeSurface(surface);
        mrb_close(engine.mrb);
        // The context is reset so no runtime, module or buffer from this test reaches the next
        // one.
        engine = EngineContext{};
        log_shutdown();
        cmdbuf_pool_shutdown();
        VfsTest::TearDown();
    }

    mrb_value stub() { return mrb_gv_get(engine.mrb, mrb_intern_lit(engine.mrb, "$stub")); }

    mrb_value eval(const std::string &code)
    {
        // Any exception is reported as a failure that shows the code, and the test carries on.
        mrb_value v = mrb_load_string(engine.mrb, code.c_str());
        EXPECT_EQ(engine.mrb->exc, nullptr) << code;
        return v;
    }

    // The value's inspect text.
    std::string inspect(const std::string &code)
    {
        // The parentheses make inspect apply to the whole expression, not only to its last call.
        mrb_value v = eval("(" + code + ").inspect");
        return mrb_string_p(v) ? std::string(RSTRING_PTR(v), (size_t)RSTRING_LEN(v)) : std::string("(not a String)");
    }

    std::vector<std::string> calls()
    {
        // The record is joined in Ruby and cleared, so each call answers only the calls made since
        // the last one. For example, "passes,audio" becomes {"passes", "audio"}, and an empty
        // record gives an empty list.
        mrb_value list = eval("c = $stub.calls.map(&:to_s).join(','); $stub.calls.clear; c");
        std::string joined(RSTRING_PTR(list), (size_t)RSTRING_LEN(list));
        std::vector<std::string> out;
        for (size_t at = 0; !joined.empty();) {
            size_t comma = joined.find(',', at);
            out.push_back(joined.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
            if (comma == std::string::npos) {
                break;
            }
            at = comma + 1;
        }
        return out;
    }
};

static std::vector<std::string> repeated(const std::string &name, int n)
{
    return std::vector<std::string>((size_t)n, name);
}

TEST_F(SimulationTest, CallsTheRuntimeInItsFixedOrderAndQueuesOneFrame)
{
    // This line becomes one more pending entry, passed to new_log_entry during the tick.
    log_info("Engine", "a line for new_log_entry");
    ASSERT_EQ(simulation_tick(), 1);
    std::vector<std::string> expected = { "get_ruby_reload_list", "current_fps" };
    // 16 = 2 sides (left, right) × 2 axes (x, y) × 4 players, one stub method each.
    for (const std::string &s : repeated("analog", 16)) {
        expected.push_back(s);
    }
    // 3 = left controller, right controller and headset positions.
    for (const std::string &s : repeated("position", 3)) {
        expected.push_back(s);
    }
    for (const char *s : { "set_resize_occurred", "__sdl_tick__", "pixel_arrays", "passes", "take_screenshot",
                           "audio", "quit_requested?" }) {
        expected.push_back(s);
    }
    // One per pending log entry: log_init's two lines and ours.
    for (const std::string &s : repeated("new_log_entry", 3)) {
        expected.push_back(s);
    }
    EXPECT_EQ(calls(), expected);
    EXPECT_EQ(cmdqueue_count(engine_render_context->frames), 1);
    // After the tick, the engine holds no draw or top-level buffer.
    EXPECT_EQ(engine_draw_cmdbuf(&engine), nullptr) << "no draw command can be written after the hand-over";
    EXPECT_EQ(engine_toplevel_cmdbuf(&engine), nullptr);

    // Only nil and false are falsy in Ruby, so 0 counts as a quit request.
    eval("$stub.quit = 0");
    EXPECT_EQ(simulation_tick(), 0) << "0 is truthy: the engine stops";
}

TEST_F(SimulationTest, WritesEachPassHeaderFromTheRuntimesAnswers)
{
    eval("a = StubPass.new([1, 2, 3, 4], true); b = StubPass.new([5, 6], nil);"
         "$stub.targets[a] = 'glow'; $stub.passes_answer = [a, b]");
    ASSERT_EQ(simulation_tick(), 1);
    CommandBuffer *frame = cmdqueue_pop(engine_render_context->frames);
    ASSERT_NE(frame, nullptr);
    // The frame's layout: a time stamp, a 1, DRAW_OP_PASSES, the pass count and the screenshot
    // flag. Then, for each pass: 4 colour words, the target string, width and height, transient,
    // clear, and DRAW_OP_END_PASS.
    cmdbuf_read_int(frame); // time stamp
    EXPECT_EQ(cmdbuf_read_int(frame), 1);
    EXPECT_EQ(cmdbuf_read_int(frame), DRAW_OP_PASSES);
    EXPECT_EQ(cmdbuf_read_int(frame), 2) << "pass count";
    EXPECT_EQ(cmdbuf_read_int(frame), 0) << "no screenshot";
    // The second pass's two-element colour comes back padded with zeros, and nil clear becomes 0.
    // transient is 0 for both, because render_transient only answers true for clear == :transient.
    struct Pass { int colour[4]; const char *target; int transient, clear; } passes[] = {
        { { 1, 2, 3, 4 }, "glow", 0, 1 },
        { { 5, 6, 0, 0 }, nullptr, 0, 0 },
    };
    for (const Pass &p : passes) {
        for (int c : p.colour) {
            EXPECT_EQ(cmdbuf_read_int(frame), c);
        }
        const char *target = cmdbuf_read_string(frame, nullptr);
        if (p.target) {
            EXPECT_STREQ(target, p.target);
        } else {
            EXPECT_EQ(target, nullptr) << "the screen";
        }
        // 100 and 50 are the stub's render_width and render_height.
        EXPECT_EQ(cmdbuf_read_int(frame), 100);
        EXPECT_EQ(cmdbuf_read_int(frame), 50);
        EXPECT_EQ(cmdbuf_read_int(frame), p.transient);
        EXPECT_EQ(cmdbuf_read_int(frame), p.clear);
        EXPECT_EQ(cmdbuf_read_int(frame), DRAW_OP_END_PASS);
    }
    EXPECT_TRUE(cmdbuf_at_end(frame));
    EXPECT_FALSE(frame->failed);
    cmdbuf_release(frame);
}

TEST_F(SimulationTest, InTheBackgroundNothingRunsAndNothingIsQueued)
{
    // When paused, a tick still answers 1 (keep running) but calls no runtime method and queues no
    // frame.
    SDL_AtomicSet(&frame_sync.background_paused, 1);
    EXPECT_EQ(simulation_tick(), 1);
    EXPECT_TRUE(calls().empty());
    EXPECT_EQ(cmdqueue_count(engine_render_context->frames), 0);
    SDL_AtomicSet(&frame_sync.background_paused, 0);
}

TEST_F(SimulationTest, TemporaryObjectsAreReleasedEveryTick)
{
    eval("$stub.passes_answer = [StubPass.new([1, 2, 3], true)]");
    int before = mrb_gc_arena_save(engine.mrb);
    // Each queued frame is released so its buffer returns to the pool. After 1000 ticks the arena
    // index must equal its starting value, so no tick leaves objects held in the arena.
    for (int i = 0; i < 1000; i++) {
        ASSERT_EQ(simulation_tick(), 1);
        if (CommandBuffer *b = cmdqueue_pop(engine_render_context->frames)) {
            cmdbuf_release(b);
        }
    }
    EXPECT_EQ(mrb_gc_arena_save(engine.mrb), before);
}

// Compiles in a separate interpreter with no_exec, so the source is parsed but never run. The dump
// buffer belongs to that interpreter and is freed with mrb_free before it closes.
static std::string compile_to_bytecode(const char *source)
{
    mrb_state *mrb = mrb_open();
    mrbc_context *cxt = mrbc_context_new(mrb);
    cxt->no_exec = TRUE;
    mrb_value proc = mrb_load_string_cxt(mrb, source, cxt);
    uint8_t *bin = nullptr;
    size_t size = 0;
    mrb_dump_irep(mrb, mrb_proc_ptr(proc)->body.irep, 0, &bin, &size);
    std::string out((const char *)bin, size);
    mrb_free(mrb, bin);
    mrbc_context_free(mrb, cxt);
    mrb_close(mrb);
    return out;
}

// The list covers a missing file, a syntax error, a file that raises after one assignment, a path
// given as a Symbol, an upper-case .RBC, bytecode cut in half, and plain text named .rbc. Only
// good.rb and good.RBC count as loaded.
TEST_F(SimulationTest, ReloadsSourceAndBytecodeAndReportsSyntaxErrors)
{
    put("app/broken.rb", "def broken(\n  1 +\nend\n");
    put("app/good.rb", "$good_rb = 1\n");
    std::string bytecode = compile_to_bytecode("$good_rbc = 2");
    put("app/good.RBC", bytecode);
    put("app/truncated.rbc", bytecode.substr(0, bytecode.size() / 2));
    put("app/not_bytecode.rbc", "puts 'not bytecode'");
    put("app/raises.rb", "$before_raise = 1\nraise 'raised at load'\n");
    eval("$stub.reload_list = ['app/missing.rb', 'app/broken.rb', 'app/raises.rb', :'app/good.rb', 'app/good.RBC',"
         " 'app/truncated.rbc', 'app/not_bytecode.rbc']");
    ASSERT_EQ(simulation_tick(), 1);
    std::vector<std::string> c = calls();
    ASSERT_GE(c.size(), 2u);
    EXPECT_NE(std::find(c.begin(), c.end(), "reload_complete"), c.end());
    EXPECT_EQ(mrb_integer(eval("$good_rb")), 1) << "a file after one that raised still loads";
    EXPECT_EQ(mrb_integer(eval("$good_rbc")), 2) << ".rbc in any case is bytecode";
    ASSERT_EQ(logged.size(), 1u) << "only the syntax error is logged here; the runtime reports all failures";
    // rfind with position 0 only matches at the start, so this checks a prefix.
    EXPECT_EQ(logged[0].rfind("* Failed to reload app/broken.rb\nline ", 0), 0u) << logged[0];
    // Each file's outcome reaches the runtime: what failed (with the parser's report or the
    // exception), and what ran.
    EXPECT_EQ(inspect("$stub.loaded"), "[\"app/good.rb\", \"app/good.RBC\"]");
    EXPECT_EQ(inspect("$stub.failed.map { |f| f[0] }"),
              "[\"app/missing.rb\", \"app/broken.rb\", \"app/raises.rb\", \"app/truncated.rbc\", \"app/not_bytecode.rbc\"]");
    // failed[1] is app/broken.rb. Its report names the line the parser stopped at, where the
    // expression is cut off by end.
    EXPECT_EQ(inspect("$stub.failed[1][1].start_with?('line 2:')"), "true") << inspect("$stub.failed[1][1]");
    EXPECT_EQ(inspect("$stub.failed[2][1]"), "\"raised at load\"");
    EXPECT_EQ(inspect("$stub.failed[0][1]"), "\"File not found.\"");

    // An empty list leads to no reload_complete.
    simulation_tick();
    c = calls();
    EXPECT_EQ(std::find(c.begin(), c.end(), "reload_complete"), c.end());
}

TEST_F(SimulationTest, ReportsSizesWhenTheyChangeWhateverTheScale)
{
    RenderContext *ctx = engine_render_context;
    int32_t saved_allscreen = game_metadata.allscreen;
    // allscreen is forced on for these cases and restored after the loop.
    game_metadata.allscreen = 1;
    struct Case { const char *name; float scale; int32_t letterbox_x, letterbox_y; const char *sizes; } cases[] = {
        { "scale 2, letterboxed", 2.0f, 120, 30, "[-700, 1340, 735, -375, 640, 360, 60, 15, 1280, 720, 2.0, 100]" },
        // A window without area: the divisions count the scale as 1 rather than divide by 0.
        { "scale 0", 0.0f, 0, 0, "[-640, 1280, 720, -360, 1280, 720, 0, 0, 1280, 720, 0.0, 100]" },
        { "scale NaN", NAN, 0, 0, "[-640, 1280, 720, -360, 1280, 720, 0, 0, 1280, 720, NaN, 100]" },
    };
    for (const Case &c : cases) {
        ctx->render_scale = c.scale;
        ctx->letterbox_x = c.letterbox_x;
        ctx->letterbox_y = c.letterbox_y;
        ctx->screen_origin_x = 640; // the centred grid
        ctx->origin_set = 1;
        // Publishing the new sizes makes the next tick see a change, so the runtime is told once.
        // The second tick publishes nothing new and must not report again.
        render_publish_sizes(ctx);
        ASSERT_EQ(simulation_tick(), 1);
        std::vector<std::string> c1 = calls();
        EXPECT_EQ(std::count(c1.begin(), c1.end(), "device_and_render_sizes"), 1) << c.name;
        mrb_value sizes = eval("$stub.sizes.inspect");
        EXPECT_EQ(std::string(RSTRING_PTR(sizes), (size_t)RSTRING_LEN(sizes)), c.sizes) << c.name;
        ASSERT_EQ(simulation_tick(), 1);
        std::vector<std::string> c2 = calls();
        EXPECT_EQ(std::count(c2.begin(), c2.end(), "device_and_render_sizes"), 0) << c.name << ": unchanged";
    }
    game_metadata.allscreen = saved_allscreen;
}

// The passes' headers, the engine's walk and FFI::Draw's methods all write into the buffer the
// passes are handed: a draw method the runtime calls inside a pass lands between that pass's
// header and its end, not in the tick's buffer.
TEST_F(SimulationTest, APassesDrawingGoesToTheBufferItsHeadersGoTo)
{
    // FFI::Draw is bound on this interpreter so the reopened stub can call draw_solid from inside
    // a pass.
    engine.ffi_module = mrb_define_module(engine.mrb, "FFI");
    draw_intern_symbols(&engine);
    bind_draw(&engine);
    // Reopening StubRuntime adds primitives, which writes one solid each time a pass is walked.
    eval("class StubRuntime; def primitives(p); FFI::Draw.new.draw_solid(1, 2, 3, 4, 5, 6, 7, 255); end; end;"
         "$stub.passes_answer = [StubPass.new([0, 0, 0, 0], true)]");
    CommandBuffer *tick = cmdbuf_acquire();
    CommandBuffer *passes = cmdbuf_acquire();
    ASSERT_TRUE(tick && passes);
    // tick is made the current draw buffer before the passes are written, and reset to nullptr
    // after. A solid landing in tick would show that pass drawing went to the wrong buffer.
    script_draw_into(tick);
    script_write_passes(passes);
    script_draw_into(nullptr);
    EXPECT_EQ(tick->len, 0u) << "nothing in the tick's buffer";
    // Unlike a queued frame, this buffer starts at DRAW_OP_PASSES, with no time stamp or leading
    // 1.
    cmdbuf_read_int(passes); // DRAW_OP_PASSES
    EXPECT_EQ(cmdbuf_read_int(passes), 1);
    cmdbuf_read_int(passes); // no screenshot
    // 9 words: 4 colour, the screen target, width, height, transient and clear. The solid has to
    // come next, before the pass's end.
    for (int i = 0; i < 9; i++) {
        cmdbuf_read_int(passes); // the header: colour, target, size, transient, clear
    }
    EXPECT_EQ(cmdbuf_read_int(passes), DRAW_OP_SOLID);
    cmdbuf_release(tick);
    cmdbuf_release(passes);
}
