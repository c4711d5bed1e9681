// The IR token table: token kinds, punctuation, keywords, value tokens,
// then the opcodes (opcode + 210) between two markers.
#include "ir/ir_text.h"

// Indexed by token number, so the order here must match the IR_TOK_ values, and opcode n must be
// entry n of ir_opcodes.def. The end marker at 524 leaves room for exactly 314 opcodes. Inserting
// a name shifts all later ones and with them the numbers the binary form carries. Too many names
// do not compile, but too few leave null entries at the end.
const char *const ir_token_names[IR_TOKEN_COUNT] = {
    "eof", "unknown", "lit_float", "lit_int", "lit_swz", "lit_cmb",
    "varref", "id", "atstring", "meta", "labeldef", "labelref",
    "...", "=", ",", ":", "+", "<",
    ">", "(", ")", "{", "}", "[",
    "]", "x", "void", "i8", "i16", "i32",
    "i64", "f8", "f16", "f32", "f64", "b8",
    "b16", "b32", "b64", "p8", "p16", "p32",
    "p64", "addrspace", "size", "align", "semantics", "define",
    "to", "address", "true", "false", "exit", "label",
    "control_dep", "entrypoint", "noinline", "attribs", "_eq", "_ne",
    "_sge", "_sgt", "_sle", "_slt", "_uge", "_ugt",
    "_ule", "_ult", "_oeq", "_une", "_oge", "_ogt",
    "_ole", "_olt", "_ord", "_rtp", "_rtn", "_rtz",
    "_rte", "read_fence", "write_fence", "_barrier", "_float", "_unsigned",
    "_signed", "_weights", "_compare", "_gather4r_compare", "_gather4r", "_gather4g",
    "_gather4b", "_gather4a", "_gather4", "_test4", "_cube", "_1d",
    "_2d", "_3d", "_clamp_fmax_0", "_clamp_m1_1", "_clamp_0_1", "_dx",
    "_dy", "_fine", "_coarse", "_nobias", "_noclamp", "_attribute_primary",
    "_attribute_secondary", "_special", "_image", "_sampler", "_thread_local", "_workgroup_local",
    "_global", "_constant", "_uniform", "_ssbo", "_vertex_id", "_primitive_id",
    "_instance_id", "_sample_id", "_thread_group_id", "_local_thread_id", "_is_front_facing", "_input_coverage",
    "_point_coord", "_frag_coord", "_fb_color", "_fb_depth", "_fb_stencil", "_num_work_groups",
    "_work_group_size", "_work_group_id", "_local_invocation_id", "_global_invocation_id", "_local_invocation_index", "_helper_invocation",
    "_position", "_point_size", "_frag_color", "_frag_data", "_frag_depth", "_frag_stencil",
    "_xfb_position", "_xfb_pointsize", "_tesc_invocation_id", "_patch_vertices_in", "_tess_coord", "_sample_position",
    "_sample_mask_in", "_layer", "_primitive_id_out", "_tess_level_outer", "_tess_level_inner", "_index_buffer",
    "_bounding_box", "_view_id", "_vorn_frag_pilot_instance_id", "qtk2_address_space", "qtk2_private", "qtk2_global",
    "qtk2_local", "qtk2_constant", "qtk2_array_size", "qtk2_aux_qualifier", "qtk2_flags", "qtk2_instance_name",
    "qtk2_is_row_major", "qtk2_kind", "qtk2_uniform_buffer", "qtk2_storage_block", "qtk2_input_block", "qtk2_output_block",
    "qtk2_layout", "qtk2_location", "qtk2_major_stride", "qtk2_name", "qtk2_nof_columns", "qtk2_nof_members",
    "qtk2_offset", "qtk2_precision", "qtk2_unknown", "qtk2_highp", "qtk2_mediump", "qtk2_lowp",
    "qtk2_scalar_size", "qtk2_8", "qtk2_16", "qtk2_32", "qtk2_64", "qtk2_scalar_type",
    "qtk2_float", "qtk2_sint", "qtk2_uint", "qtk2_bool", "qtk2_semantics", "qtk2_stride",
    "qtk2_tpac", "qtk2_tpar", "qtk2_tpge", "qtk2_tpib", "qtk2_tpma", "qtk2_tppo",
    "qtk2_tpsa", "qtk2_tpse", "qtk2_tpst", "qtk2_type", "qtk2_vector_size", "__marker_begin_of_cmpbe_op_tokens",
#define IR_OPCODE(name, classes) #name,
#include "ir/ir_opcodes.def"
#undef IR_OPCODE
    "__marker_end_of_cmpbe_op_tokens",
};

// The semantics tokens 118 to 158 in token order, each with its code: the
// tokens do not follow the codes (code 38 has none).
namespace {
// The index is the token's distance from 118. Code 64 stands at index 20 and so belongs to token
// 138, "_position". Reordering the codes changes what a written token means.
const uint8_t kSemanticsCodes[] = {32, 33, 34, 35, 36, 37, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 64,
                                   65, 66, 67, 68, 69, 70, 71, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63, 72, 73};
// Comes to 41, which fills 118 to 158 exactly; one more code would run into the type description
// tokens that start at 159.
const uint32_t kSemanticsTokens = sizeof kSemanticsCodes / sizeof kSemanticsCodes[0];
} // namespace

// A linear search through the codes, as they are not in order. Code 39 is found at index 6 and
// gives token 124, while code 38 gives 0.
uint32_t ir_semantics_token(uint32_t code)
{
    for (uint32_t i = 0; i < kSemanticsTokens; ++i)
        if (kSemanticsCodes[i] == code)
            return IR_TOK_SEMANTICS_FIRST + i;
    // 0 is the end-of-input token and lies outside the semantics range, so it can stand for no
    // token.
    return 0;
}

// The inverse of ir_semantics_token by direct index. The range is tested first, so any token
// number may be passed; 0 is not in the code table and can mean none.
uint32_t ir_semantics_code(uint32_t token)
{
    if (token >= IR_TOK_SEMANTICS_FIRST && token < IR_TOK_SEMANTICS_FIRST + kSemanticsTokens)
        return kSemanticsCodes[token - IR_TOK_SEMANTICS_FIRST];
    return 0;
}
