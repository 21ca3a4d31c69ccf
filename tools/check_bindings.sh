#!/bin/sh
# check_bindings.sh - every src/script/bind_<component>.cpp registers what scripts call in one
# shape: one registration function, bind_<component>(EngineContext *ctx), defined last in the
# file, which defines the methods from one table through method_table_define; nothing else in
# src/ defines methods or a bind_* function. Names each file that breaks the rule and exits 1.
# test.sh runs it before building.
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
status=0

fail()
{
    echo "$1: $2"
    status=1
}

DEFINE_CALLS='mrb_define_(method|class_method|module_function|singleton_method|method_raw|method_id)|mrb_alias_method'

for f in "$ROOT"/src/script/bind_*.cpp; do
    rel=${f#"$ROOT/"}
    name=$(basename "$f" .cpp)
    # Registration functions other files can call: bind_* or *register* defined at column 0.
    registrars=$(grep -nE '^[A-Za-z].*\b(bind_[a-z0-9_]*|[a-z0-9_]*register[a-z0-9_]*)[[:space:]]*\(' "$f" |
        grep -vE '^[0-9]+:static ' || true)
    expected=$(grep -nxE "void $name\(EngineContext \*ctx\)" "$f" || true)
    if [ -z "$expected" ]; then
        fail "$rel" "defines no 'void $name(EngineContext *ctx)'"
        continue
    fi
    if [ "$registrars" != "$expected" ]; then
        fail "$rel" "registers in more than one function: $(echo "$registrars" | cut -d: -f2- | tr '\n' ';')"
    fi
    line=${expected%%:*}
    if tail -n +"$((line + 1))" "$f" | grep -qE '^[A-Za-z#]'; then
        fail "$rel" "$name is not the last thing in the file"
    fi
    if grep -qE "\b($DEFINE_CALLS)\b" "$f"; then
        fail "$rel" "defines methods outside its table (use method_table_define)"
    fi
    tables=$(grep -cE '\bmethod_table_define\(' "$f" || true)
    after=$(tail -n +"$line" "$f" | grep -cE '\bmethod_table_define\(' || true)
    if [ "$tables" -ne 1 ] || [ "$after" -ne 1 ]; then
        fail "$rel" "$name must define its methods from one table (one method_table_define, in $name)"
    fi
done

# Nothing but the binding files registers: no method definitions and no bind_* functions elsewhere.
elsewhere=$(grep -rlE "\b($DEFINE_CALLS)\b" "$ROOT/src" | grep -vxF "$ROOT/src/script/method_table.h" || true)
for f in $elsewhere; do
    fail "${f#"$ROOT/"}" "defines methods; only src/script/bind_*.cpp do, through method_table_define"
done
stray=$(grep -rlE '^[A-Za-z].*\bbind_[a-z0-9_]*\(EngineContext' "$ROOT/src" --include='*.cpp' |
    grep -vE "^$ROOT/src/script/bind_[^/]*\.cpp$" || true)
for f in $stray; do
    fail "${f#"$ROOT/"}" "defines a bind_* function outside a src/script/bind_*.cpp file"
done
exit $status
