// method_table.h - how a bind_*.cpp file registers what scripts call: one table of rows at the
// end of the file, in its bind_<component>(EngineContext *), defined in the table's order.
// Nothing else in the engine defines methods.
#pragma once

#include <mruby.h>

#include <cstddef>

enum MethodKind
{
    METHOD_INSTANCE,        // an instance method of target
    METHOD_CLASS,           // a class (singleton) method of target
    METHOD_MODULE_FUNCTION, // both: a singleton method of the module and an instance method
};

struct MethodDef
{
    RClass *target;
    const char *name;
    mrb_func_t func;
    mrb_aspec aspec;
    MethodKind kind = METHOD_INSTANCE;
};

// Defines every row in order. Main thread, at start-up (or a test's own interpreter); the
// interpreter raises only on a name clash the runtime library never makes.
template <size_t N>
inline void method_table_define(mrb_state *mrb, const MethodDef (&table)[N])
{
    for (const MethodDef &m : table) {
        switch (m.kind) {
        case METHOD_INSTANCE:
            mrb_define_method(mrb, m.target, m.name, m.func, m.aspec);
            break;
        case METHOD_CLASS:
            mrb_define_class_method(mrb, m.target, m.name, m.func, m.aspec);
            break;
        case METHOD_MODULE_FUNCTION:
            mrb_define_module_function(mrb, m.target, m.name, m.func, m.aspec);
            break;
        }
    }
}
