/*
 * Turns build requests into IR nodes, blocks, functions, symbols and types by handing each one to
 * the matching ir_* function. The operation, memory, texture, fence and call builders then send
 * the new node through recorded(), which pins it and links it behind the last effect built in the
 * same block. What they share is c->module->side_effects, a map from a block to its latest node
 * with side effects, so the order of build calls within a block becomes the order of its effects.
 * Constants, addresses, parameters, PHIs, swizzles and the _mod forms skip that step.
 */
#include "ir/ir_builder.h"

#include "support/hash_table.h"

// Returns 1 when the node was recorded or needed no recording, and 0 when the edge or the map
// update failed. Building store A, call B and store C in one block links A with B and B with C,
// while the map entry moves from A to B to C. One entry per block is enough, because each effect
// already hangs on the one before it.
int32_t ir_record_side_effect(ir_context *c, ir_node *node, ir_block *block)
{
    // Nodes without side effects stay unpinned and are never entered in the map here, so they
    // cannot break the chain between two effects.
    if (!ir_node_has_side_effects(node))
        return 1;
    // Pinning comes before the map is looked at, since the early return for a missing map must
    // leave the node pinned.
    ir_node_pin(node, block);
    ptr_map *chain = c->module->side_effects;
    // Past the lowering the map is gone; pinning alone keeps the order then.
    if (!chain)
        return 1;
    void *previous = nullptr;
    // The first effect in a block finds no entry and gets no edge. The comparison with node keeps
    // one that is recorded twice in a row from depending on itself.
    if (ptr_map_find(chain, block, &previous) && previous && previous != node &&
        !ir_node_add_dependency(block->function, (ir_node *)previous, node))
        return 0;
    // The entry is replaced only after the edge exists; once it is overwritten, the map no longer
    // names the previous node.
    return ptr_map_insert(chain, block, node);
}

// Lets a builder nest its constructor call directly: a null node passes through as null, and a
// node that could not be recorded is also reported as null, even though it has already been
// created in the block.
static ir_node *recorded(ir_context *c, ir_block *b, ir_node *n)
{
    if (!n)
        return nullptr;
    return ir_record_side_effect(c, n, b) ? n : nullptr;
}

// The node that comes back need not have the opcode asked for: ir_new_nullary answers a non-void
// undef with a zero constant once late expansion is done.
ir_node *ir_build_nullary(ir_context *c, ir_block *b, uint32_t op, ir_type t)
{
    return recorded(c, b, ir_new_nullary(c, b, op, t));
}

ir_node *ir_build_op1(ir_context *c, ir_block *b, uint32_t op, ir_type t, ir_node *a0)
{
    return recorded(c, b, ir_new_op1(c, b, op, t, a0));
}

ir_node *ir_build_op2(ir_context *c, ir_block *b, uint32_t op, ir_type t, ir_node *a0, ir_node *a1)
{
    return recorded(c, b, ir_new_op2(c, b, op, t, a0, a1));
}

ir_node *ir_build_op3(ir_context *c, ir_block *b, uint32_t op, ir_type t, ir_node *a0, ir_node *a1, ir_node *a2)
{
    return recorded(c, b, ir_new_op3(c, b, op, t, a0, a1, a2));
}

ir_node *ir_build_op4(ir_context *c, ir_block *b, uint32_t op, ir_type t, ir_node *a0, ir_node *a1, ir_node *a2,
                      ir_node *a3)
{
    return recorded(c, b, ir_new_op4(c, b, op, t, a0, a1, a2, a3));
}

ir_node *ir_build_op5(ir_context *c, ir_block *b, uint32_t op, ir_type t, ir_node *a0, ir_node *a1, ir_node *a2,
                      ir_node *a3, ir_node *a4)
{
    return recorded(c, b, ir_new_op5(c, b, op, t, a0, a1, a2, a3, a4));
}

// Reads operands[0] to operands[count - 1], so the array must hold at least count entries. With a
// count of 0 the pointer is not read by the constructor.
ir_node *ir_build_opn(ir_context *c, ir_block *b, uint32_t op, ir_type t, uint32_t count, ir_node *const *operands)
{
    return recorded(c, b, ir_new_opn(c, b, op, t, count, operands));
}

// The address is dereferenced for its type before any node exists, so it must not be null.
ir_node *ir_build_load(ir_context *c, ir_block *b, uint32_t op, ir_type t, uint32_t access, ir_node *address)
{
    // Outside the GLES backend a load from uniform space has its access word forced to 1, whatever
    // the caller passed. This has to precede construction, because the constructor stores the word
    // in the node before finishing it.
    if (c->backend != IR_BACKEND_GLES && ir_type_address_space(address->type) == IR_SPACE_UNIFORM)
        access = 1;
    return recorded(c, b, ir_new_mem_op1(c, b, op, t, access, address));
}

// Unlike the load, the access word is stored exactly as given, whatever the address space.
ir_node *ir_build_store(ir_context *c, ir_block *b, uint32_t op, ir_type t, uint32_t access, ir_node *address,
                        ir_node *value)
{
    return recorded(c, b, ir_new_mem_op2(c, b, op, t, access, address, value));
}

ir_node *ir_build_memcpy(ir_context *c, ir_block *b, uint32_t access, ir_node *a0, ir_node *a1, ir_node *a2,
                         ir_node *a3, ir_node *a4)
{
    return recorded(c, b, ir_new_memcpy(c, b, access, a0, a1, a2, a3, a4));
}

// Returned without recording, so a node built here is neither pinned nor chained even if its
// opcode has side effects. Loads and stores use the same constructor underneath, but come in
// through their own builders, which do record.
ir_node *ir_build_op1_mod(ir_context *c, ir_block *b, uint32_t op, ir_type t, uint32_t mod, ir_node *a0)
{
    return ir_new_op1_mod(c, b, op, t, mod, a0);
}

ir_node *ir_build_op2_mod(ir_context *c, ir_block *b, uint32_t op, ir_type t, uint32_t mod, ir_node *a0,
                          ir_node *a1)
{
    return ir_new_op2_mod(c, b, op, t, mod, a0, a1);
}

ir_node *ir_build_swizzle(ir_context *c, ir_block *b, ir_type t, uint64_t lo, uint64_t hi, ir_node *operand)
{
    return ir_new_swizzle(c, b, t, lo, hi, operand);
}

// Entries of 255 within the lanes of t do not survive: the constructor replaces them with a real
// lane number.
ir_node *ir_build_vector_combine(ir_context *c, ir_block *b, ir_type t, uint64_t lo, uint64_t hi, uint32_t count,
                                 ir_node *const *operands)
{
    return ir_new_vector_combine(c, b, t, lo, hi, count, operands);
}

ir_node *ir_build_constant_u32(ir_context *c, ir_block *b, ir_type t, uint32_t count, const uint32_t *values)
{
    return ir_new_constant_u32(c, b, t, count, values);
}

// Not chained as an effect; the constructor enters the node in the function's set of allocas
// instead, when that set exists.
ir_node *ir_build_alloca(ir_context *c, ir_block *b, ir_type t, uint64_t size, uint32_t alignment)
{
    return ir_new_alloca(c, b, t, size, alignment);
}

ir_node *ir_build_addr_of(ir_context *c, ir_block *b, ir_type t, ir_symbol *symbol)
{
    return ir_new_addr_of(c, b, t, symbol);
}

// The literal 0 fills the constructor's clamp parameter, which callers of this builder cannot set.
ir_node *ir_build_tex_tex(ir_context *c, ir_block *b, ir_type t, uint32_t barrier, uint32_t format,
                          uint32_t dimension, uint32_t mode, ir_node *const operands[5])
{
    return recorded(c, b, ir_new_tex_tex(c, b, t, barrier, format, dimension, 0, mode, operands));
}

// Translates mode into the two flags the constructor takes: 0 sets read, 1 sets write, 2 sets
// both, and any other value sets neither. Mode 2 therefore ends up as flag bits 3 in the node.
// Note that mask comes before the flags in the constructor but after mode here.
static ir_node *fence(ir_context *c, ir_block *b, uint32_t op, uint32_t mode, uint32_t mask)
{
    return recorded(c, b, ir_new_fence(b, op, mask, mode == 0 || mode == 2, mode == 1 || mode == 2));
}

ir_node *ir_build_barrier(ir_context *c, ir_block *b, uint32_t mode, uint32_t mask)
{
    return fence(c, b, IR_OP_BARRIER, mode, mask);
}

ir_node *ir_build_memory_fence(ir_context *c, ir_block *b, uint32_t mode, uint32_t mask)
{
    return fence(c, b, IR_OP_MEMORY_FENCE, mode, mask);
}

// The node itself has type void. Its values are fetched with ir_build_getresult, and the
// constructor also raises the callee's call_count.
ir_node *ir_build_call(ir_context *c, ir_block *b, ir_function *callee, uint32_t count, ir_node *const *arguments)
{
    return recorded(c, b, ir_new_call(c, b, callee, count, arguments));
}

ir_node *ir_build_getparam(ir_context *c, ir_block *b, ir_type t, uint32_t index)
{
    return ir_new_getparam(c, b, t, index);
}

// Needs no recording of its own: the call is its operand, which already ties it to the call.
ir_node *ir_build_getresult(ir_context *c, ir_block *b, ir_type t, ir_node *call, uint32_t index)
{
    return ir_new_getresult(c, b, t, call, index);
}

// Starts without operands, so a PHI can be made before the values that flow into it exist, as a
// loop needs. ir_build_phi_input adds them one at a time.
ir_node *ir_build_phi(ir_context *c, ir_block *b, ir_type t)
{
    return ir_new_phi(c, b, t);
}

ir_node *ir_build_phi_input(ir_context *c, ir_block *b, ir_node *phi, ir_node *value, ir_block *pred)
{
    return ir_phi_add_incoming(c, b, phi, value, pred);
}

// The context is accepted only to keep the signature in line with the other builders; the block
// comes from the function alone.
ir_block *ir_build_block(ir_context *, ir_function *f)
{
    return ir_block_create(f);
}

ir_function *ir_build_terminator(ir_context *c, ir_block *b, uint32_t op, ir_node *value, ir_block *first,
                                 ir_block *second)
{
    return ir_block_set_terminator(c, b, op, value, first, second);
}

int32_t ir_build_return(ir_context *c, ir_block *b, uint32_t count, ir_node *const *values)
{
    return ir_block_set_return(c, b, count, values);
}

// Creates the function first and then appends it to the module of the context.
ir_function *ir_build_function(ir_context *c, uint32_t result_count, const ir_type *result_types, const char *name,
                               uint32_t entry_point, uint32_t param_count, const ir_type *param_types)
{
    ir_function *f = ir_function_create(c, result_count, result_types, name, entry_point, param_count, param_types);
    // A function that the module did not take is reported as null, so a caller never goes on to
    // fill one that the module does not list.
    if (!f || !ir_module_append_function(c->module, f))
        return nullptr;
    return f;
}

ir_symbol *ir_build_symbol(ir_context *c, const char *name, uint32_t space, uint64_t size, uint32_t alignment)
{
    return ir_symbol_create(c, name, space, size, alignment);
}

ir_symbol *ir_build_uniform_buffer(ir_context *c, const char *name, uint64_t size, uint32_t alignment,
                                   uint64_t buffer_id)
{
    return ir_symbol_create_uniform_buffer(c, name, size, alignment, buffer_id);
}

ir_type ir_build_type(uint32_t kind, uint32_t size_class, uint32_t lanes) { return ir_type_make(kind, size_class, lanes); }
ir_type ir_build_pointer_type(uint32_t size_class, uint32_t space) { return ir_type_make_pointer(size_class, space); }
ir_type ir_build_void_type() { return IR_TYPE_VOID; }
ir_type ir_build_varargs_type() { return IR_TYPE_VARARGS; }
int32_t ir_build_is_float_conversion(uint32_t opcode) { return ir_op_is_float_conversion(opcode); }
void *ir_build_alloc(ir_context *c, uint64_t size) { return pool_alloc(c->pool, size); }
// Overwrites the previous word; nothing is stacked or restored.
void ir_build_set_context_word(ir_context *c, uint64_t word) { c->context_word = word; }

ir_node *ir_build_op6(ir_context *c, ir_block *b, uint32_t op, ir_type t, ir_node *a0, ir_node *a1, ir_node *a2,
                      ir_node *a3, ir_node *a4, ir_node *a5)
{
    return recorded(c, b, ir_new_op6(c, b, op, t, a0, a1, a2, a3, a4, a5));
}

ir_node *ir_build_op7(ir_context *c, ir_block *b, uint32_t op, ir_type t, ir_node *a0, ir_node *a1, ir_node *a2,
                      ir_node *a3, ir_node *a4, ir_node *a5, ir_node *a6)
{
    return recorded(c, b, ir_new_op7(c, b, op, t, a0, a1, a2, a3, a4, a5, a6));
}

ir_node *ir_build_op9(ir_context *c, ir_block *b, uint32_t op, ir_type t, ir_node *a0, ir_node *a1, ir_node *a2,
                      ir_node *a3, ir_node *a4, ir_node *a5, ir_node *a6, ir_node *a7, ir_node *a8)
{
    return recorded(c, b, ir_new_op9(c, b, op, t, a0, a1, a2, a3, a4, a5, a6, a7, a8));
}

// The constructor behind this forwards to ir_new_op2, so the node is the same as ir_build_op2
// would give.
ir_node *ir_build_op2_alt(ir_context *c, ir_block *b, uint32_t op, ir_type t, ir_node *a0, ir_node *a1)
{
    return recorded(c, b, ir_new_op2_alt(c, b, op, t, a0, a1));
}

ir_node *ir_build_op3_alt(ir_context *c, ir_block *b, uint32_t op, ir_type t, ir_node *a0, ir_node *a1, ir_node *a2)
{
    return recorded(c, b, ir_new_op3_alt(c, b, op, t, a0, a1, a2));
}

ir_node *ir_build_constant_u8(ir_context *c, ir_block *b, ir_type t, uint32_t count, const uint8_t *v)
{
    return ir_new_constant_u8(c, b, t, count, v);
}

ir_node *ir_build_constant_u16(ir_context *c, ir_block *b, ir_type t, uint32_t count, const uint16_t *v)
{
    return ir_new_constant_u16(c, b, t, count, v);
}

ir_node *ir_build_constant_u64(ir_context *c, ir_block *b, ir_type t, uint32_t count, const uint64_t *v)
{
    return ir_new_constant_u64(c, b, t, count, v);
}

ir_node *ir_build_offset_of(ir_context *c, ir_block *b, ir_type t, ir_symbol *symbol)
{
    return ir_new_offset_of(c, b, t, symbol);
}

ir_node *ir_build_buffer_of(ir_context *c, ir_block *b, ir_type t, ir_symbol *symbol)
{
    return ir_new_buffer_of(c, b, t, symbol);
}

// As for ir_build_tex_tex, the clamp slot is fixed at 0. The axis and fine values go into the
// slots that follow it.
ir_node *ir_build_tex_delta(ir_context *c, ir_block *b, ir_type t, uint32_t barrier, uint32_t format,
                            uint32_t dimension, uint32_t axis, uint32_t fine, ir_node *operand)
{
    return recorded(c, b, ir_new_tex_delta(c, b, t, barrier, format, dimension, 0, axis, fine, operand));
}

// No clamp argument appears here because ir_new_tex_grdesc writes that slot as 0 itself.
ir_node *ir_build_tex_grdesc(ir_context *c, ir_block *b, ir_type t, uint32_t barrier, uint32_t format,
                             uint32_t dimension, uint32_t bias, uint32_t lod_clamp, ir_node *const operands[4])
{
    return recorded(c, b, ir_new_tex_grdesc(c, b, t, barrier, format, dimension, bias, lod_clamp, operands));
}

ir_node *ir_build_tex_grdesc_der(ir_context *c, ir_block *b, ir_type t, uint32_t barrier, uint32_t format,
                                 uint32_t dimension, uint32_t bias, uint32_t lod_clamp, ir_node *const operands[5])
{
    return recorded(c, b, ir_new_tex_grdesc_der(c, b, t, barrier, format, dimension, bias, lod_clamp, operands));
}

ir_node *ir_build_tex_tex_index(ir_context *c, ir_block *b, ir_type t, uint32_t barrier, uint32_t format,
                                uint32_t dimension, uint32_t mode, ir_node *const operands[5])
{
    return recorded(c, b, ir_new_tex_tex_index(c, b, t, barrier, format, dimension, 0, mode, operands));
}

// The only one of the texture builders that passes a mode together with bias and lod_clamp, which
// fills all seven parameter slots of the node.
ir_node *ir_build_tex_tex_grd(ir_context *c, ir_block *b, ir_type t, uint32_t barrier, uint32_t format,
                              uint32_t dimension, uint32_t mode, uint32_t bias, uint32_t lod_clamp,
                              ir_node *const operands[5])
{
    return recorded(c, b, ir_new_tex_tex_grd(c, b, t, barrier, format, dimension, 0, mode, bias, lod_clamp, operands));
}

uint16_t ir_build_half_bits(double x) { return ir_double_to_half_bits(x); }
uint32_t ir_build_float_bits(double x) { return ir_double_to_float_bits(x); }
uint64_t ir_build_double_bits(double x) { return ir_double_bits(x); }
double ir_build_half_to_double(uint16_t bits) { return ir_half_bits_to_double(bits); }
double ir_build_float_to_double(uint32_t bits) { return ir_float_bits_to_double(bits); }
double ir_build_bits_to_double(uint64_t bits) { return ir_bits_to_double(bits); }
