/* train.c - the training run of the interpreter's profile-guided build (tools/setup.sh):
 * runs the script named on the command line in a fresh interpreter linked with the
 * instrumented libmruby, so the counters it leaves describe game-style work. Fails if the
 * script cannot be read or raises. */
#include <mruby.h>
#include <mruby/compile.h>

#include <stdio.h>

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: train script.rb\n");
        return 2;
    }
    FILE *script = fopen(argv[1], "r");
    if (!script) {
        perror(argv[1]);
        return 1;
    }
    mrb_state *mrb = mrb_open();
    if (!mrb) {
        fclose(script);
        return 1;
    }
    mrb_load_file(mrb, script);
    fclose(script);
    int failed = mrb->exc != NULL;
    if (failed) {
        mrb_print_error(mrb);
    }
    mrb_close(mrb);
    return failed;
}
