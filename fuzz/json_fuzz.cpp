// json_fuzz - libFuzzer target for FFI::Misc#parse_json: any bytes (from a file or any server a
// game calls) parse to script values or nil, without raising, through the conversion the
// engine binds. The shape of what came back (each value's kind under its parent's, by depth,
// with its size's order of magnitude) steers the fuzzer, as cJSON is not built for coverage.
#include "fuzz_script.h"
#include "script/bind_misc.h"
#include "script/bind_parse.h"

constexpr size_t JSON_FUZZ_MAX_BYTES = 256 * 1024;

static const char *const SETUP[] = {
    R"RUBY(
$fuzz_misc = FFI::Misc.new

def fuzz_kind(v)
  case v
  when Hash then "H"
  when Array then "A"
  when String then v.bytesize == 0 ? "S0" : "S"
  when Integer then v > 2**53 || v < -2**53 ? "I+" : "I" # abs of the least Integer overflows
  when Float then v.nan? ? "F?" : v.infinite? ? "F~" : "F"
  when nil then "0"
  when true then "T"
  when false then "f"
  else "?#{v.class}"
  end
end

# Walks the answer with a stack of its own (a document may nest a thousand deep).
def fuzz_json(text)
  value = $fuzz_misc.parse_json(text)
  features = []
  pending = [[value, 0, "^"]]
  until pending.empty? || features.length >= 200
    v, depth, parent = pending.pop
    kind = fuzz_kind(v)
    size = v.is_a?(Hash) || v.is_a?(Array) ? v.length : 0
    features << "#{[depth, 8].min} #{parent}>#{kind} #{size.to_s(2).length}"
    if v.is_a?(Hash)
      v.each do |k, e|
        features << "key #{k.class} #{k.frozen?}" unless k.is_a?(String) && k.frozen?
        pending << [e, depth + 1, kind]
      end
    elsif v.is_a?(Array)
      v.each { |e| pending << [e, depth + 1, kind] }
    end
  end
  features
end
)RUBY",
    nullptr,
};

static void bind(EngineContext *ctx)
{
    engine_classes<MiscClasses>(ctx)->misc =
        mrb_define_class_under(ctx->mrb, ctx->ffi_module, "Misc", ctx->mrb->object_class);
    bind_parse(ctx);
}

static const FuzzScriptSetup JSON_SETUP = { false, bind, SETUP, "fuzz_json" };

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > JSON_FUZZ_MAX_BYTES) {
        return 0;
    }
    fuzz_script_run(JSON_SETUP, data, size);
    return 0;
}
