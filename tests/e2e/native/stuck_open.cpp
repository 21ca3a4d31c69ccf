// stuck_open.cpp - a game's native extension for the quit tests: StuckOpen.read(path) opens
// the path through PhysicsFS as the engine's own readers do, with no check of its kind, so on a
// named pipe nobody writes to it never returns and holds PhysicsFS's lock meanwhile.
#include <mruby.h>
#include <physfs.h>

// StuckOpen.read(path) -> true when the open returned (it never does on a pipe), else false
static mrb_value stuck_open_read(mrb_state *mrb, mrb_value)
{
    const char *path;
    mrb_get_args(mrb, "z", &path);
    PHYSFS_File *f = PHYSFS_openRead(path);
    if (f) {
        PHYSFS_close(f);
    }
    return mrb_bool_value(f != nullptr);
}

extern "C" void vyr_ext_init(mrb_state *mrb)
{
    RClass *m = mrb_define_module(mrb, "StuckOpen");
    mrb_define_module_function(mrb, m, "read", stuck_open_read, MRB_ARGS_REQ(1));
}
