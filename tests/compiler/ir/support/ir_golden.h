// A module in the text form that uses every line form the writer makes:
// both meta sections, module attribs, symbol lines with every optional
// part and every type description, initialisers, functions with zero, one
// and two results, every node line form, control dependences and every
// terminator. Shared by the round-trip tests and the reader fuzzing.
#pragma once

namespace vornoc_test {

// The pointer refers to a string literal, so it stays valid for the whole program and nobody frees
// it. The text must stay acceptable to both the reader and ir_verify_module. The round-trip test
// also relies on particular contents: the fragment stage, hw_rev 0x60100, finite_math=true and a
// list of line forms. Removing a line that looks redundant can therefore fail a test that searches
// for it. Symbols must be declared before they are named, which is why @tab0 stands before @tab
// and @u before the functions.
inline const char *ir_golden_module()
{
    // The raw literal ends at the closing parenthesis followed by IR and a quote, so the many
    // parentheses and line breaks inside need no escapes. The text starts right behind the
    // delimiter, without an empty first line, and blanks at line ends belong to the data. In the
    // bodies, a control_dep line names its own node and, after a colon, the node it depends on:
    // %16 waits for %12 and %17 for %16. Block bb4 is placed last although its number is lower,
    // and its phi has one input for each of its four predecessors.
    return R"IR(!context{ir_after_expand=false, ir_after_late_expand=false, ir_after_legalize_swizzle=false, late_expansion=false, finite_math=true, unsafe_math=false, signed_zeros=true, backend=gles}
!target{kind=fragment_shader, hw_rev=0x60100}
attribs = {@gles.version=0x136, @gles.name=@shader} 

@in_pos = addrspace(_attribute_primary), size(16), align(16), semantics(_position)
@v = addrspace(_attribute_secondary), size(16), align(16), qtk2_type(qtk2_tpge(qtk2_scalar_type = qtk2_float, qtk2_vector_size = 4, qtk2_scalar_size = qtk2_32, qtk2_precision = qtk2_highp, qtk2_stride = 0, qtk2_aux_qualifier = 0x0)) attribs = {@gles.location=0x3} 
@coverage = addrspace(_special), size(4), align(4), semantics(_input_coverage), address(40)
@img = addrspace(_image), size(8), align(8), qtk2_type(qtk2_tpsa(qtk2_kind = 9)) 
@arr = addrspace(_global), size(64), align(16), qtk2_type(qtk2_tpar(qtk2_array_size = 4, qtk2_type(qtk2_tpma(qtk2_nof_columns = 2, qtk2_is_row_major = true, qtk2_major_stride = 8, qtk2_tpge(qtk2_scalar_type = qtk2_float, qtk2_vector_size = 2, qtk2_scalar_size = qtk2_32, qtk2_precision = qtk2_mediump, qtk2_stride = 0, qtk2_aux_qualifier = 0x0))))) 
@blk = addrspace(_global), size(32), align(16), qtk2_type(qtk2_tpib(qtk2_layout = 0x2, qtk2_kind = qtk2_storage_block, qtk2_stride = 0, qtk2_nof_members = 2, qtk2_tpse(qtk2_name = @a, qtk2_offset = 0, qtk2_flags = 0x1, qtk2_location = 65535, qtk2_semantics = 0, qtk2_type(qtk2_tpac(qtk2_offset = 4))), qtk2_tpse(qtk2_name = @b, qtk2_offset = 16, qtk2_flags = 0x0, qtk2_location = 2, qtk2_semantics = 0, qtk2_type(qtk2_tppo(qtk2_scalar_size = 2, qtk2_address_space = qtk2_global, qtk2_type(qtk2_tpst(qtk2_stride = 4, qtk2_nof_members = 0, ))))), qtk2_instance_name = @inst)) 
@tab0 = addrspace(_constant), size(4), align(4) = { <1 x i32> 0x7 } 
@tab = addrspace(_constant), size(16), align(4) = { <4 x i32> (0x1, 0x2, 0x3, 0x4), p32 addrspace(_constant) @tab0 + 0x8 } 
@u = addrspace(_uniform), size(16), align(16), address(0), qtk2_type() 


define {<1 x f32>, <1 x i32>}  @helper(<1 x f32>) noinline attribs = {@mrt_index=0x1} {

bb10:
  %0 = getparam <1 x f32> 0
  %1 = fptosi _rtz <1 x i32> %0
  ret %0, %1
}


define <4 x f32> @main(<1 x i32>, p32 addrspace(_uniform)) entrypoint {

bb1:
  %2 = getparam <1 x i32> 0
  %3 = constant <1 x i32> 0x0
  %4 = icmp _slt <1 x b32> %3, %2
  %5 = addr_of p32 addrspace(_uniform) @u
  %6 = load align(16) <4 x f32> %5
    control_dep %6
  %7 = constant <4 x b8> (true, false, true, false)
  %8 = alloca p32 addrspace(_thread_local) 16, 4
  %9 = buffer_of p32 addrspace(_uniform) @u
  %10 = offset_of <1 x i32> @u
  br %4, label %bb2, label %bb3

bb2:
  %11 = constant <1 x f32> 0x3f800000
  %12 = call noinline @helper %11
    control_dep %12
  %13 = getresult <1 x f32> %12, 0
  %14 = swizzle <4 x f32> 0s0~10 %6
  %15 = vector_combine <4 x f32> 0c0101 %14, %6
  %16 = store align(4) void %8, %13
    control_dep %16: %12
  %17 = memory_fence read_fence write_fence _global _ssbo 
    control_dep %17: %16
  %18 = tex_tex {_barrier _float _2d _clamp_0_1 _compare } <4 x f32> %15, %6, %6, %6, %6
    control_dep %18
  %19 = tex_delta {_float _cube _dy _fine } <4 x f32> %18
  %20 = tex_grdesc {_signed _3d _nobias } <4 x i32> %6, %6, %6, %6
  %21 = tex_tex_grd {_unsigned _1d _gather4g _noclamp } <4 x f32> %15, %6, %6, %6, %6
  %22 = fadd <4 x f32> %21, %19
  %23 = sitofp _rte <1 x f32> %2
  %24 = fpext <1 x f64> %23
  brd %4, label %bb4, label %bb3

bb3:
  %25 = phi <4 x f32> [%6, %bb1], [%22, %bb2]
  %26 = barrier write_fence _workgroup_local 
    control_dep %26
  brnd %4, label %bb4, label %bb5

bb5:
  %27 = discard %4
    control_dep %27
  brndout %4, label %bb4, label %bb6

bb6:
  br label %bb4

bb4:
  %28 = phi <4 x f32> [%22, %bb2], [%25, %bb3], [%25, %bb5], [%6, %bb6]
  ret %28
}


)IR";
}

} // namespace vornoc_test
