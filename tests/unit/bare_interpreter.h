// bare_interpreter.h - for tests of the interpreter itself, without the engine: run code and get
// its answer as text, and read a file of the tests' data.
#pragma once

#include <mruby.h>
#include <mruby/compile.h>
#include <mruby/string.h>

#include <fstream>
#include <sstream>
#include <string>

inline std::string bare_interpreter_data(const char *name)
{
    std::ifstream in(std::string(TESSAROVEN_TEST_DATA) + "/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The answer of code as text, or the exception's report.
inline std::string bare_interpreter_run(mrb_state *mrb, const std::string &code)
{
    mrb_value v = mrb_load_nstring(mrb, code.data(), code.size());
    if (mrb->exc) {
        v = mrb_inspect(mrb, mrb_obj_value(mrb->exc));
        mrb->exc = nullptr;
        return "raised " + std::string(RSTRING_PTR(v), RSTRING_LEN(v));
    }
    v = mrb_obj_as_string(mrb, v);
    return std::string(RSTRING_PTR(v), RSTRING_LEN(v));
}
