// json_to_value on trees cJSON's parser never makes: nodes of an invalid or unknown type are
// reported on stdout and left out, and an Array or Hash around them keeps the rest.
#include <gtest/gtest.h>

#include <cjson/cJSON.h>
#include <mruby.h>
#include <mruby/string.h>

#include <cstdio>
#include <string>

#include "script/bind_parse.h"

static cJSON *node_of_type(int type)
{
    cJSON *node = cJSON_CreateNull();
    node->type = type;
    return node;
}

TEST(JsonToValue, NodesOfInvalidOrUnknownTypeAreReportedAndSkipped)
{
    mrb_state *mrb = mrb_open();
    ASSERT_NE(mrb, nullptr);
    cJSON *array = cJSON_CreateArray();
    cJSON_AddItemToArray(array, cJSON_CreateNumber(1));
    cJSON_AddItemToArray(array, node_of_type(cJSON_Invalid));
    cJSON_AddItemToArray(array, node_of_type(cJSON_False | cJSON_True));
    cJSON *object = cJSON_CreateObject();
    cJSON_AddItemToObject(object, "bad", node_of_type(cJSON_Invalid));
    cJSON_AddItemToObject(object, "ok", cJSON_CreateString("s"));
    cJSON_AddItemToArray(array, object);
    cJSON *lone = node_of_type(cJSON_Invalid);

    testing::internal::CaptureStdout();
    mrb_value value = json_to_value(mrb, array);
    mrb_value nothing = json_to_value(mrb, lone);
    fflush(stdout);
    std::string out = testing::internal::GetCapturedStdout();

    EXPECT_EQ(out, "JSON: INVALID TYPE!\nJSON: UNKNOWN TYPE!\nJSON: INVALID TYPE!\nJSON: INVALID TYPE!\n");
    mrb_value text = mrb_inspect(mrb, value);
    EXPECT_EQ(std::string(RSTRING_PTR(text), RSTRING_LEN(text)), "[1, {\"ok\"=>\"s\"}]");
    EXPECT_TRUE(mrb_nil_p(nothing));
    cJSON_Delete(array);
    cJSON_Delete(lone);
    mrb_close(mrb);
}
