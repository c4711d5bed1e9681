#include "support/qtk2_schema.h"

#include <cstdarg>
#include <cstddef>
#include <cstdio>

#include "support/qtk2.h"

// Internal schemas, declared ahead because the tables refer to each other.
extern const qtk2_schema QTK2_SCHEMA_VEHW, QTK2_SCHEMA_SSRC, QTK2_SCHEMA_CBLE, QTK2_SCHEMA_TPAC,
    QTK2_SCHEMA_TPAR, QTK2_SCHEMA_TPIB, QTK2_SCHEMA_TPMA, QTK2_SCHEMA_TPPO, QTK2_SCHEMA_TPSA, QTK2_SCHEMA_TPST,
    QTK2_SCHEMA_RLOC, QTK2_SCHEMA_SINI, QTK2_SCHEMA_UBOI, QTK2_SCHEMA_EPTA, QTK2_SCHEMA_FSHA, QTK2_SCHEMA_GREL,
    QTK2_SCHEMA_BFRE, QTK2_SCHEMA_SPDC, QTK2_SCHEMA_SPDF, QTK2_SCHEMA_SPDV, QTK2_SCHEMA_DSEC, QTK2_SCHEMA_FD3D,
    QTK2_SCHEMA_XPTA, QTK2_SCHEMA_XPTL, QTK2_SCHEMA_XPTR, QTK2_SCHEMA_KERN, QTK2_SCHEMA_KPAR, QTK2_SCHEMA_KWGS,
    QTK2_SCHEMA_COMA, QTK2_SCHEMA_GPOS, QTK2_SCHEMA_VMVW, QTK2_SCHEMA_FOTV, QTK2_SCHEMA_OUTV, QTK2_SCHEMA_LCAL,
    QTK2_SCHEMA_BLDM, QTK2_SCHEMA_AINF, QTK2_SCHEMA_ACHN, QTK2_SCHEMA_MTSC, QTK2_SCHEMA_MGEO, QTK2_SCHEMA_GSVC;

namespace {

constexpr qtk2_field scalar(uint8_t payload_width, size_t offset, size_t record_width, const char *name,
                            uint32_t max = 0, const char *limit = nullptr)
{
    return qtk2_field{QF_SCALAR, payload_width, (uint8_t)record_width, (uint16_t)offset, 0, 0, max, name, limit,
                      nullptr, nullptr, nullptr, 0};
}

constexpr qtk2_field reserved(uint8_t payload_width)
{
    return qtk2_field{QF_RESERVED, payload_width, 0, 0, 0, 0, 0, "reserved", nullptr, nullptr, nullptr, nullptr, 0};
}

constexpr qtk2_field child(qtk2_field_kind kind, size_t offset, const char *name, const qtk2_schema *schema,
                           const char *tag = nullptr)
{
    return qtk2_field{kind, 0, 0, (uint16_t)offset, 0, 0, 0, name, nullptr, tag, schema, nullptr, 0};
}

constexpr qtk2_field array(qtk2_field_kind kind, size_t offset, size_t count_offset, size_t count_width,
                           const char *name, const qtk2_schema *schema)
{
    return qtk2_field{kind, 0, 0, (uint16_t)offset, (uint16_t)count_offset, (uint8_t)count_width, 0, name, nullptr,
                      nullptr, schema, nullptr, 0};
}

template <size_t N>
constexpr qtk2_field union_of(const qtk2_alternative (&alternatives)[N])
{
    return qtk2_field{QF_UNION, 0, 0, 0, 0, 0, 0, "union", nullptr, nullptr, nullptr, alternatives, (uint8_t)N};
}

} // namespace

#define U8(rec, f) scalar(1, offsetof(rec, f), sizeof(rec::f), #f)
#define U16(rec, f) scalar(2, offsetof(rec, f), sizeof(rec::f), #f)
#define U32(rec, f) scalar(4, offsetof(rec, f), sizeof(rec::f), #f)
#define U8_MAX(rec, f, max, limit) scalar(1, offsetof(rec, f), sizeof(rec::f), #f, max, limit)
#define U16_MAX(rec, f, max, limit) scalar(2, offsetof(rec, f), sizeof(rec::f), #f, max, limit)
#define U32_MAX(rec, f, max, limit) scalar(4, offsetof(rec, f), sizeof(rec::f), #f, max, limit)
#define RES8 reserved(1)
#define RES16 reserved(2)
#define STR(rec, f) child(QF_STRING, offsetof(rec, f), #f, nullptr, "STRI")
#define STR_OPT(rec, f) child(QF_STRING_OPT, offsetof(rec, f), #f, nullptr, "STRI")
#define BYTES(rec, f, tag) child(QF_BYTES, offsetof(rec, f), #f, nullptr, tag)
#define BYTES_OPT(rec, f, tag) child(QF_BYTES_OPT, offsetof(rec, f), #f, nullptr, tag)
#define BLOCK(rec, f, s) child(QF_BLOCK, offsetof(rec, f), #f, &QTK2_SCHEMA_##s)
#define BLOCK_OPT(rec, f, s) child(QF_BLOCK_OPT, offsetof(rec, f), #f, &QTK2_SCHEMA_##s)
#define INLINE(rec, f, s) child(QF_BLOCK_INLINE, offsetof(rec, f), #f, &QTK2_SCHEMA_##s)
#define BLOCKS(rec, f, n, s) array(QF_BLOCK_ARRAY, offsetof(rec, f), offsetof(rec, n), sizeof(rec::n), #f, &QTK2_SCHEMA_##s)
#define RECORDS(rec, f, n, s) array(QF_RECORD_ARRAY, offsetof(rec, f), offsetof(rec, n), sizeof(rec::n), #f, &QTK2_SCHEMA_##s)
#define BYTE_ARRAY(rec, f, n) array(QF_BYTE_ARRAY, offsetof(rec, f), offsetof(rec, n), sizeof(rec::n), #f, nullptr)
#define WORD_ARRAY(rec, f, n) array(QF_WORD_ARRAY, offsetof(rec, f), offsetof(rec, n), sizeof(rec::n), #f, nullptr)
#define ALT(rec, f, s) qtk2_alternative{&QTK2_SCHEMA_##s, (uint16_t)offsetof(rec, f)}

#define SCHEMA(name, rec, union_name, first)                                                                     \
    const qtk2_schema QTK2_SCHEMA_##name = {#name, sizeof(rec), FIELDS_##name,                                  \
                                            sizeof(FIELDS_##name) / sizeof(FIELDS_##name[0]), union_name, first}

// Spelled with a lower-case letter in the container.
#define QTK2_SCHEMA_SPDc QTK2_SCHEMA_SPDC
#define QTK2_SCHEMA_SPDf QTK2_SCHEMA_SPDF
#define QTK2_SCHEMA_SPDv QTK2_SCHEMA_SPDV

// ---- type descriptions ----

static const qtk2_field FIELDS_TPGE[] = {
    U8_MAX(qtk2_tpge, scalar_type, 4, "TPGE_scalar_type_MAX_VALUE_ALLOWED"),
    U8(qtk2_tpge, vector_size),
    U8_MAX(qtk2_tpge, scalar_size, 3, "TPGE_scalar_size_MAX_VALUE_ALLOWED"),
    U8_MAX(qtk2_tpge, precision, 3, "TPGE_precision_MAX_VALUE_ALLOWED"),
    U32(qtk2_tpge, stride),
    U8_MAX(qtk2_tpge, aux_qualifier, 63, "TPGE_aux_qualifier_MAX_VALUE_ALLOWED"),
    RES8,
    RES16,
};
SCHEMA(TPGE, qtk2_tpge, nullptr, false);

static const qtk2_field FIELDS_TPAR[] = {U32(qtk2_tpar, array_size), INLINE(qtk2_tpar, element, TYPE)};
SCHEMA(TPAR, qtk2_tpar, nullptr, false);

static const qtk2_field FIELDS_TPSE[] = {
    STR(qtk2_member, name),
    U32(qtk2_member, offset),
    U8_MAX(qtk2_member, flags, 15, "symbol_flags_MAX_VALUE_ALLOWED"),
    RES8,
    U16(qtk2_member, location),
    U32(qtk2_member, semantics),
    INLINE(qtk2_member, type, TYPE),
};
SCHEMA(TPSE, qtk2_member, nullptr, false);

static const qtk2_field FIELDS_TPST[] = {
    U32(qtk2_tpst, stride),
    U32(qtk2_tpst, nof_members),
    RECORDS(qtk2_tpst, members, nof_members, TPSE),
};
SCHEMA(TPST, qtk2_tpst, nullptr, false);

static const qtk2_field FIELDS_TPIB[] = {
    U8_MAX(qtk2_tpib, layout, 15, "TPIB_layout_MAX_VALUE_ALLOWED"),
    U8_MAX(qtk2_tpib, kind, 3, "TPIB_kind_MAX_VALUE_ALLOWED"),
    RES16,
    U32(qtk2_tpib, stride),
    U32(qtk2_tpib, nof_members),
    RECORDS(qtk2_tpib, members, nof_members, TPSE),
    STR_OPT(qtk2_tpib, instance_name),
};
SCHEMA(TPIB, qtk2_tpib, nullptr, false);

static const qtk2_field FIELDS_TPMA[] = {
    U8(qtk2_tpma, nof_columns), RES8, U8_MAX(qtk2_tpma, is_row_major, 1, "1"), RES8,
    U32(qtk2_tpma, major_stride), INLINE(qtk2_tpma, column, TPGE),
};
SCHEMA(TPMA, qtk2_tpma, nullptr, false);

static const qtk2_field FIELDS_TPPO[] = {
    U8(qtk2_tppo, scalar_size),
    U8_MAX(qtk2_tppo, address_space, 3, "TPPO_address_space_MAX_VALUE_ALLOWED"),
    RES16,
    INLINE(qtk2_tppo, pointee, TYPE),
};
SCHEMA(TPPO, qtk2_tppo, nullptr, false);

static const qtk2_field FIELDS_TPSA[] = {U32(qtk2_tpsa, kind)};
SCHEMA(TPSA, qtk2_tpsa, nullptr, false);

static const qtk2_field FIELDS_TPAC[] = {U32(qtk2_tpac, offset)};
SCHEMA(TPAC, qtk2_tpac, nullptr, false);

static const qtk2_alternative TYPE_ALTERNATIVES[] = {
    ALT(qtk2_type, tpac, TPAC), ALT(qtk2_type, tpar, TPAR), ALT(qtk2_type, tpge, TPGE), ALT(qtk2_type, tpib, TPIB),
    ALT(qtk2_type, tpma, TPMA), ALT(qtk2_type, tppo, TPPO), ALT(qtk2_type, tpsa, TPSA), ALT(qtk2_type, tpst, TPST),
};
static const qtk2_field FIELDS_TYPE[] = {union_of(TYPE_ALTERNATIVES)};
SCHEMA(TYPE, qtk2_type, "block_type", false);

// ---- symbols and buffers ----

static const qtk2_field FIELDS_RLOC[] = {
    U32(qtk2_rloc, symbol_offset), U32(qtk2_rloc, register_address), U32(qtk2_rloc, byte_count)};
SCHEMA(RLOC, qtk2_rloc, nullptr, false);

static const qtk2_field FIELDS_RELO[] = {
    U32_MAX(qtk2_relo, kind, 12, "RELO_kind_MAX_VALUE_ALLOWED"), U32(qtk2_relo, offset),
    U8(qtk2_relo, entry_index), RES8, RES16};
SCHEMA(RELO, qtk2_relo, nullptr, false);

static const qtk2_field FIELDS_SINI[] = {U32(qtk2_sini, count), WORD_ARRAY(qtk2_sini, values, count)};
SCHEMA(SINI, qtk2_sini, nullptr, false);

static const qtk2_field FIELDS_SYMB[] = {
    STR(qtk2_symb, name),
    U8_MAX(qtk2_symb, flags, 15, "symbol_flags_MAX_VALUE_ALLOWED"),
    RES8,
    RES8,
    RES8,
    U32_MAX(qtk2_symb, semantics, 73, "SYMB_semantics_MAX_VALUE_ALLOWED"),
    U32(qtk2_symb, address),
    U16(qtk2_symb, binding),
    U16(qtk2_symb, location),
    INLINE(qtk2_symb, type, TYPE),
    U32(qtk2_symb, rloc_count),
    BLOCKS(qtk2_symb, rlocs, rloc_count, RLOC),
    U32(qtk2_symb, relo_count),
    BLOCKS(qtk2_symb, relos, relo_count, RELO),
    BLOCK_OPT(qtk2_symb, sini, SINI),
};
SCHEMA(SYMB, qtk2_symb, nullptr, false);

static const qtk2_field FIELDS_SSYM[] = {U32(qtk2_ssym, count), BLOCKS(qtk2_ssym, symbols, count, SYMB)};
SCHEMA(SSYM, qtk2_ssym, nullptr, false);

static const qtk2_field FIELDS_UBOI[] = {
    U32(qtk2_uboi, size), U32_MAX(qtk2_uboi, flags, 3, "UBUF_flags_MAX_VALUE_ALLOWED")};
SCHEMA(UBOI, qtk2_uboi, nullptr, false);

static const qtk2_field FIELDS_UBUF[] = {U32(qtk2_ubuf, count), BLOCKS(qtk2_ubuf, buffers, count, UBOI)};
SCHEMA(UBUF, qtk2_ubuf, nullptr, false);

// ---- entry-point binaries ----

static const qtk2_field FIELDS_EPTA[] = {
    STR(qtk2_epta, name), U32(qtk2_epta, value), STR(qtk2_epta, link_name), U32(qtk2_epta, link_value)};
SCHEMA(EPTA, qtk2_epta, nullptr, false);

static const qtk2_field FIELDS_FSHA[] = {
    U32(qtk2_fsha, data_area_size), U32(qtk2_fsha, data_size), U32(qtk2_fsha, work_registers),
    U32(qtk2_fsha, uniform_registers), U32_MAX(qtk2_fsha, flags, 0x7FFFF7FF, "FSHA_flags_MAX_VALUE_ALLOWED")};
SCHEMA(FSHA, qtk2_fsha, nullptr, false);

static const qtk2_field FIELDS_GREL[] = {U32(qtk2_grel, count), BLOCKS(qtk2_grel, relos, count, RELO)};
SCHEMA(GREL, qtk2_grel, nullptr, false);

static const qtk2_field FIELDS_SPDC[] = {
    U16_MAX(qtk2_spdc, preload_compute, 32640, "SPDc_preload_MAX_VALUE_ALLOWED"), RES16};
const qtk2_schema QTK2_SCHEMA_SPDC = {"SPDc", sizeof(qtk2_spdc), FIELDS_SPDC, 2, nullptr, false};

static const qtk2_field FIELDS_SPDV[] = {
    U16_MAX(qtk2_spdv, preload_vertex, 27648, "SPDv_preload_MAX_VALUE_ALLOWED"), RES16};
const qtk2_schema QTK2_SCHEMA_SPDV = {"SPDv", sizeof(qtk2_spdv), FIELDS_SPDV, 2, nullptr, false};

static const qtk2_field FIELDS_SPDF[] = {
    U8(qtk2_spdf, mode),
    U8_MAX(qtk2_spdf, flags, 1, "SPDf_flags_MAX_VALUE_ALLOWED"),
    U16_MAX(qtk2_spdf, preload_fragment, 11968, "SPDf_preload_MAX_VALUE_ALLOWED"),
    U32(qtk2_spdf, count),
    BYTE_ARRAY(qtk2_spdf, rt_index, count),
    BYTE_ARRAY(qtk2_spdf, size, count),
    BYTE_ARRAY(qtk2_spdf, type, count),
    WORD_ARRAY(qtk2_spdf, values, count),
};
const qtk2_schema QTK2_SCHEMA_SPDF = {"SPDf", sizeof(qtk2_spdf), FIELDS_SPDF, 8, nullptr, false};

static const qtk2_field FIELDS_DSEC[] = {U32(qtk2_dsec, first), U32(qtk2_dsec, second)};
SCHEMA(DSEC, qtk2_dsec, nullptr, false);

static const qtk2_alternative BFRE_ALTERNATIVES[] = {
    ALT(qtk2_bfre, spdc, SPDc), ALT(qtk2_bfre, spdf, SPDf), ALT(qtk2_bfre, spdv, SPDv)};
static const qtk2_field FIELDS_BFRE[] = {
    union_of(BFRE_ALTERNATIVES), U32(qtk2_bfre, dsec_count), BLOCKS(qtk2_bfre, dsecs, dsec_count, DSEC)};
SCHEMA(BFRE, qtk2_bfre, "block_bfre", true);

static const qtk2_field FIELDS_FD3D[] = {
    U8_MAX(qtk2_fd3d, output_type, 3, "FD3D_output_type_MAX_VALUE_ALLOWED"),
    U8_MAX(qtk2_fd3d, shader_modifies_coverage, 1, "1"), RES16};
SCHEMA(FD3D, qtk2_fd3d, nullptr, false);

static const qtk2_field FIELDS_XPTR[] = {
    U32(qtk2_xptr, values[0]), U32(qtk2_xptr, values[1]), U32(qtk2_xptr, values[2]), U32(qtk2_xptr, values[3]),
    U32(qtk2_xptr, values[4]), U8(qtk2_xptr, bytes[0]),   U8(qtk2_xptr, bytes[1]),   U8(qtk2_xptr, bytes[2]),
    U8(qtk2_xptr, bytes[3]),   STR_OPT(qtk2_xptr, name),
};
SCHEMA(XPTR, qtk2_xptr, nullptr, false);

static const qtk2_field FIELDS_XPTL[] = {
    STR(qtk2_xptl, name), U32(qtk2_xptl, value), U32(qtk2_xptl, count), BLOCKS(qtk2_xptl, refs, count, XPTR)};
SCHEMA(XPTL, qtk2_xptl, nullptr, false);

static const qtk2_field FIELDS_XPTA[] = {U32(qtk2_xpta, count), BLOCKS(qtk2_xpta, lists, count, XPTL)};
SCHEMA(XPTA, qtk2_xpta, nullptr, false);

static const qtk2_field FIELDS_EBIN[] = {
    U32(qtk2_ebin, render_target),
    U32(qtk2_ebin, epta_count),
    BLOCKS(qtk2_ebin, eptas, epta_count, EPTA),
    BLOCK(qtk2_ebin, fsha, FSHA),
    STR_OPT(qtk2_ebin, entry_name),
    BYTES_OPT(qtk2_ebin, dbug, "DBUG"),
    BLOCK_OPT(qtk2_ebin, grel, GREL),
    BLOCK_OPT(qtk2_ebin, bfre, BFRE),
    BLOCK_OPT(qtk2_ebin, fd3d, FD3D),
    BLOCK_OPT(qtk2_ebin, xpta, XPTA),
    BYTES(qtk2_ebin, objc, "OBJC"),
};
SCHEMA(EBIN, qtk2_ebin, nullptr, false);

// ---- stage-specific blocks ----

static const qtk2_field FIELDS_VELA[] = {U32_MAX(qtk2_vela, lang, 6, "VELA_lang_MAX_VALUE_ALLOWED")};
SCHEMA(VELA, qtk2_vela, nullptr, false);

static const qtk2_field FIELDS_KPAR[] = {
    STR(qtk2_kpar, name), STR(qtk2_kpar, type_name), U32_MAX(qtk2_kpar, flags, 1, "KPAR_flags_MAX_VALUE_ALLOWED")};
SCHEMA(KPAR, qtk2_kpar, nullptr, false);

static const qtk2_field FIELDS_KWGS[] = {U32(qtk2_kwgs, x), U32(qtk2_kwgs, y), U32(qtk2_kwgs, z)};
SCHEMA(KWGS, qtk2_kwgs, nullptr, false);

static const qtk2_field FIELDS_KERN[] = {
    STR(qtk2_kern, name),
    U32(qtk2_kern, kpar_count),
    BLOCKS(qtk2_kern, params, kpar_count, KPAR),
    U32(qtk2_kern, local_storage_size),
    U16(qtk2_kern, kernel_attribute),
    RES16,
    BLOCK_OPT(qtk2_kern, kwgs, KWGS),
};
SCHEMA(KERN, qtk2_kern, nullptr, false);

static const qtk2_field FIELDS_COMA[] = {BLOCK(qtk2_coma, inputs, SSYM), BLOCK(qtk2_coma, outputs, SSYM)};
SCHEMA(COMA, qtk2_coma, nullptr, false);

static const qtk2_field FIELDS_GPOS[] = {
    U8_MAX(qtk2_gpos, kind, 1, "GPOS_kind_MAX_VALUE_ALLOWED"), RES8, RES16,
    STR(qtk2_gpos, position_symbol_a), STR(qtk2_gpos, position_symbol_b)};
SCHEMA(GPOS, qtk2_gpos, nullptr, false);

static const qtk2_field FIELDS_VMVW[] = {U8(qtk2_vmvw, views), RES8, RES16};
SCHEMA(VMVW, qtk2_vmvw, nullptr, false);

static const qtk2_field FIELDS_OUTV[] = {
    STR(qtk2_outv, name), INLINE(qtk2_outv, type, TYPE), U16(qtk2_outv, first_render_target),
    U16(qtk2_outv, render_target_count)};
SCHEMA(OUTV, qtk2_outv, nullptr, false);

static const qtk2_field FIELDS_FOTV[] = {
    U8(qtk2_fotv, count), RES8, RES16, BLOCKS(qtk2_fotv, outputs, count, OUTV)};
SCHEMA(FOTV, qtk2_fotv, nullptr, false);

static const qtk2_field FIELDS_LCAL[] = {U8(qtk2_lcal, local_storage_size), RES8, RES16};
SCHEMA(LCAL, qtk2_lcal, nullptr, false);

static const qtk2_field FIELDS_BLDM[] = {U32_MAX(qtk2_bldm, flags, 0x7FFF, "BLDM_flags_MAX_VALUE_ALLOWED")};
SCHEMA(BLDM, qtk2_bldm, nullptr, false);

static const qtk2_field FIELDS_ACHN[] = {
    STR(qtk2_achn, first_name), STR(qtk2_achn, second_name),
    U8_MAX(qtk2_achn, kind, 6, "ACHN_kind_MAX_VALUE_ALLOWED"), U8(qtk2_achn, render_target),
    U8(qtk2_achn, first_value), U8(qtk2_achn, second_value)};
SCHEMA(ACHN, qtk2_achn, nullptr, false);

static const qtk2_field FIELDS_AINF[] = {U32(qtk2_ainf, count), BLOCKS(qtk2_ainf, channels, count, ACHN)};
SCHEMA(AINF, qtk2_ainf, nullptr, false);

static const qtk2_field FIELDS_MTSC[] = {
    U32(qtk2_mtsc, output_patch_vertices), U32(qtk2_mtsc, local_storage_size),
    U32(qtk2_mtsc, max_tessellation_factor), U8(qtk2_mtsc, input_patch_vertices),
    U8_MAX(qtk2_mtsc, has_control_point_phase, 1, "1"), RES16};
SCHEMA(MTSC, qtk2_mtsc, nullptr, false);

static const qtk2_field FIELDS_MTSE[] = {
    U8_MAX(qtk2_mtse, primitive_mode, 3, "MTSE_primitive_mode_MAX_VALUE_ALLOWED"),
    U8_MAX(qtk2_mtse, vertex_spacing, 4, "MTSE_vertex_spacing_MAX_VALUE_ALLOWED"),
    U8_MAX(qtk2_mtse, ordering, 2, "MTSE_ordering_MAX_VALUE_ALLOWED"),
    U8_MAX(qtk2_mtse, point_mode, 1, "1"),
    U8(qtk2_mtse, input_patch_vertices),
    RES8,
    RES16,
};
SCHEMA(MTSE, qtk2_mtse, nullptr, false);

static const qtk2_field FIELDS_MGEO[] = {
    U16(qtk2_mgeo, invocations),
    U16(qtk2_mgeo, max_vertices),
    U8_MAX(qtk2_mgeo, layered_rendering, 1, "1"),
    U8_MAX(qtk2_mgeo, input_primitive_mode, 7, "MGEO_input_primitive_mode_MAX_VALUE_ALLOWED"),
    U8_MAX(qtk2_mgeo, output_primitive_mode, 3, "MGEO_output_primitive_mode_MAX_VALUE_ALLOWED"),
    U8(qtk2_mgeo, stream_mask),
    U8(qtk2_mgeo, rasterizer_position_slot),
    U8(qtk2_mgeo, patch_vertices),
    RES16,
};
SCHEMA(MGEO, qtk2_mgeo, nullptr, false);

static const qtk2_field FIELDS_GSVC[] = {
    U16(qtk2_gsvc, count), RES16, WORD_ARRAY(qtk2_gsvc, values, count), U32(qtk2_gsvc, first),
    U32(qtk2_gsvc, second)};
SCHEMA(GSVC, qtk2_gsvc, nullptr, false);

#define STAGE_TABLES(rec)                                                                                        \
    BLOCK(rec, uniforms, SSYM), BLOCK(rec, ubuf, UBUF)

static const qtk2_field FIELDS_CVER[] = {
    BLOCK(qtk2_cver, vela, VELA),       STAGE_TABLES(qtk2_cver),
    BLOCK(qtk2_cver, inputs, SSYM),     BLOCK(qtk2_cver, outputs, SSYM),
    BLOCK(qtk2_cver, images, SSYM),     BLOCK(qtk2_cver, samplers, SSYM),
    BLOCK(qtk2_cver, storage_blocks, SSYM), U32(qtk2_cver, ebin_count),
    BLOCKS(qtk2_cver, ebins, ebin_count, EBIN), BLOCK_OPT(qtk2_cver, gpos, GPOS),
    BLOCK_OPT(qtk2_cver, vmvw, VMVW),   BYTES_OPT(qtk2_cver, psir, "PSIR"),
};
SCHEMA(CVER, qtk2_cver, nullptr, false);

static const qtk2_field FIELDS_CFRA[] = {
    BLOCK(qtk2_cfra, vela, VELA),        STAGE_TABLES(qtk2_cfra),
    BLOCK(qtk2_cfra, inputs, SSYM),      BLOCK(qtk2_cfra, images, SSYM),
    BLOCK(qtk2_cfra, samplers, SSYM),    BLOCK(qtk2_cfra, storage_blocks, SSYM),
    U32(qtk2_cfra, ebin_count),          BLOCKS(qtk2_cfra, ebins, ebin_count, EBIN),
    BLOCK_OPT(qtk2_cfra, fotv, FOTV),    BLOCK_OPT(qtk2_cfra, outputs, SSYM),
    BLOCK_OPT(qtk2_cfra, lcal, LCAL),    BLOCK_OPT(qtk2_cfra, bldm, BLDM),
    BLOCK_OPT(qtk2_cfra, ainf, AINF),    BYTES_OPT(qtk2_cfra, psir, "PSIR"),
};
SCHEMA(CFRA, qtk2_cfra, nullptr, false);

static const qtk2_field FIELDS_CBLE[] = {
    STAGE_TABLES(qtk2_cble), BLOCK(qtk2_cble, outputs, SSYM), BLOCK(qtk2_cble, ebin, EBIN)};
SCHEMA(CBLE, qtk2_cble, nullptr, false);

static const qtk2_field FIELDS_CCOM[] = {
    BLOCK(qtk2_ccom, vela, VELA),         BLOCK(qtk2_ccom, kern, KERN),
    STAGE_TABLES(qtk2_ccom),              BLOCK(qtk2_ccom, images, SSYM),
    BLOCK(qtk2_ccom, samplers, SSYM),     BLOCK(qtk2_ccom, storage_blocks, SSYM),
    U32(qtk2_ccom, ebin_count),           BLOCKS(qtk2_ccom, ebins, ebin_count, EBIN),
    BLOCK_OPT(qtk2_ccom, coma, COMA),     BYTES_OPT(qtk2_ccom, psir, "PSIR"),
};
SCHEMA(CCOM, qtk2_ccom, nullptr, false);

static const qtk2_field FIELDS_CTSC[] = {
    BLOCK(qtk2_ctsc, vela, VELA),
    STAGE_TABLES(qtk2_ctsc),
    BLOCK(qtk2_ctsc, inputs, SSYM),
    BLOCK(qtk2_ctsc, per_vertex_outputs, SSYM),
    BLOCK(qtk2_ctsc, per_patch_outputs, SSYM),
    BLOCK(qtk2_ctsc, images, SSYM),
    BLOCK(qtk2_ctsc, samplers, SSYM),
    BLOCK(qtk2_ctsc, storage_blocks, SSYM),
    U32(qtk2_ctsc, ebin_count),
    BLOCKS(qtk2_ctsc, ebins, ebin_count, EBIN),
    BLOCK(qtk2_ctsc, mtsc, MTSC),
    BLOCK_OPT(qtk2_ctsc, mtse, MTSE),
};
SCHEMA(CTSC, qtk2_ctsc, nullptr, false);

static const qtk2_field FIELDS_CTSE[] = {
    BLOCK(qtk2_ctse, vela, VELA),
    STAGE_TABLES(qtk2_ctse),
    BLOCK(qtk2_ctse, per_vertex_inputs, SSYM),
    BLOCK(qtk2_ctse, outputs, SSYM),
    BLOCK(qtk2_ctse, per_patch_inputs, SSYM),
    BLOCK(qtk2_ctse, images, SSYM),
    BLOCK(qtk2_ctse, samplers, SSYM),
    BLOCK(qtk2_ctse, storage_blocks, SSYM),
    U32(qtk2_ctse, ebin_count),
    BLOCKS(qtk2_ctse, ebins, ebin_count, EBIN),
    BLOCK(qtk2_ctse, mtse, MTSE),
};
SCHEMA(CTSE, qtk2_ctse, nullptr, false);

static const qtk2_field FIELDS_CGEO[] = {
    BLOCK(qtk2_cgeo, vela, VELA),       STAGE_TABLES(qtk2_cgeo),
    BLOCK(qtk2_cgeo, inputs, SSYM),     BLOCK(qtk2_cgeo, outputs, SSYM),
    BLOCK(qtk2_cgeo, images, SSYM),     BLOCK(qtk2_cgeo, samplers, SSYM),
    BLOCK(qtk2_cgeo, storage_blocks, SSYM), U32(qtk2_cgeo, ebin_count),
    BLOCKS(qtk2_cgeo, ebins, ebin_count, EBIN), BLOCK(qtk2_cgeo, mgeo, MGEO),
    BLOCK_OPT(qtk2_cgeo, gsvc, GSVC),
};
SCHEMA(CGEO, qtk2_cgeo, nullptr, false);

// ---- root ----

static const qtk2_field FIELDS_VEHW[] = {
    U32_MAX(qtk2_vehw, core, 11, "VEHW_core_MAX_VALUE_ALLOWED"), U32(qtk2_vehw, revision_major),
    U32(qtk2_vehw, revision_minor)};
SCHEMA(VEHW, qtk2_vehw, nullptr, false);

static const qtk2_field FIELDS_SSRC[] = {
    U32(qtk2_ssrc, source_kind), STR(qtk2_ssrc, source_text), STR_OPT(qtk2_ssrc, source_entry)};
SCHEMA(SSRC, qtk2_ssrc, nullptr, false);

// The stage alternatives in the order the writer chooses them.
static const qtk2_alternative FMT0_ALTERNATIVES[] = {
    ALT(qtk2_fmt0, cble, CBLE), ALT(qtk2_fmt0, ccom, CCOM), ALT(qtk2_fmt0, cfra, CFRA), ALT(qtk2_fmt0, cver, CVER),
    ALT(qtk2_fmt0, ctsc, CTSC), ALT(qtk2_fmt0, ctse, CTSE), ALT(qtk2_fmt0, cgeo, CGEO),
};
static const qtk2_field FIELDS_FMT0[] = {
    BLOCK(qtk2_fmt0, vehw, VEHW), union_of(FMT0_ALTERNATIVES), BLOCK_OPT(qtk2_fmt0, ssrc, SSRC),
    BYTES_OPT(qtk2_fmt0, d3ds, "D3DS")};
SCHEMA(FMT0, qtk2_fmt0, "block_fmt0", true);

static const qtk2_field FIELDS_QTK2[] = {U32(qtk2_block, count), BLOCKS(qtk2_block, formats, count, FMT0)};
SCHEMA(QTK2, qtk2_block, nullptr, false);

const qtk2_schema *const QTK2_ALL_SCHEMAS[] = {
    &QTK2_SCHEMA_QTK2, &QTK2_SCHEMA_FMT0, &QTK2_SCHEMA_VEHW, &QTK2_SCHEMA_CVER, &QTK2_SCHEMA_CFRA, &QTK2_SCHEMA_CBLE,
    &QTK2_SCHEMA_CCOM, &QTK2_SCHEMA_CTSC, &QTK2_SCHEMA_CTSE, &QTK2_SCHEMA_CGEO, &QTK2_SCHEMA_VELA, &QTK2_SCHEMA_SSYM,
    &QTK2_SCHEMA_SYMB, &QTK2_SCHEMA_RLOC, &QTK2_SCHEMA_RELO, &QTK2_SCHEMA_SINI, &QTK2_SCHEMA_UBUF, &QTK2_SCHEMA_UBOI,
    &QTK2_SCHEMA_EBIN, &QTK2_SCHEMA_EPTA, &QTK2_SCHEMA_FSHA, &QTK2_SCHEMA_GREL, &QTK2_SCHEMA_BFRE, &QTK2_SCHEMA_SPDC,
    &QTK2_SCHEMA_SPDF, &QTK2_SCHEMA_SPDV, &QTK2_SCHEMA_DSEC, &QTK2_SCHEMA_FD3D, &QTK2_SCHEMA_XPTA, &QTK2_SCHEMA_XPTL,
    &QTK2_SCHEMA_XPTR, &QTK2_SCHEMA_KERN, &QTK2_SCHEMA_KPAR, &QTK2_SCHEMA_KWGS, &QTK2_SCHEMA_COMA, &QTK2_SCHEMA_GPOS,
    &QTK2_SCHEMA_VMVW, &QTK2_SCHEMA_FOTV, &QTK2_SCHEMA_OUTV, &QTK2_SCHEMA_LCAL, &QTK2_SCHEMA_BLDM, &QTK2_SCHEMA_AINF,
    &QTK2_SCHEMA_ACHN, &QTK2_SCHEMA_MTSC, &QTK2_SCHEMA_MTSE, &QTK2_SCHEMA_MGEO, &QTK2_SCHEMA_GSVC, &QTK2_SCHEMA_SSRC,
    &QTK2_SCHEMA_TYPE, &QTK2_SCHEMA_TPGE, &QTK2_SCHEMA_TPAR, &QTK2_SCHEMA_TPST, &QTK2_SCHEMA_TPIB, &QTK2_SCHEMA_TPMA,
    &QTK2_SCHEMA_TPPO, &QTK2_SCHEMA_TPSA, &QTK2_SCHEMA_TPAC, &QTK2_SCHEMA_TPSE,
};
const uint32_t QTK2_SCHEMA_COUNT = sizeof(QTK2_ALL_SCHEMAS) / sizeof(QTK2_ALL_SCHEMAS[0]);

// ---- shared helpers ----

uint32_t qtk2_tag(const char *four)
{
    return qtk2_tag_of(four);
}

void qtk2_store_field(void *record, uint16_t offset, uint8_t width, uint64_t value)
{
    uint8_t *p = (uint8_t *)record + offset;
    switch (width) {
    case 1:
        *p = (uint8_t)value;
        break;
    case 2:
        *(uint16_t *)p = (uint16_t)value;
        break;
    default:
        *(uint32_t *)p = (uint32_t)value;
        break;
    }
}

void qtk2_report(qtk2_stream *stream, uint32_t code, const char *format, ...)
{
    if (!stream->error)
        return;
    char message[160];
    va_list args;
    va_start(args, format);
    vsnprintf(message, sizeof message, format, args);
    va_end(args);
    stream->error(stream, code, message);
}

uint32_t qtk2_schema_min_size(const qtk2_schema *schema)
{
    uint32_t size = 0;
    for (uint32_t i = 0; i < schema->field_count; ++i) {
        const qtk2_field &f = schema->fields[i];
        switch (f.kind) {
        case QF_SCALAR:
        case QF_RESERVED:
            size += f.payload_width;
            break;
        case QF_STRING:
        case QF_BYTES:
        case QF_UNION:
            size += 8;
            break;
        case QF_BLOCK:
        case QF_BLOCK_INLINE:
            size += 8 + qtk2_schema_min_size(f.child);
            break;
        default:
            break; // optional and repeated children, arrays
        }
    }
    return size;
}
