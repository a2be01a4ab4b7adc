// Runtime-side callers of the four- and eight-lane 2D reads and the four-lane 3D reads; see
// lanes_caller.h.
        .section .note.GNU-stack,"",@progbits

        .section .rodata
        .p2align 5
junk:   .long 0x7fc12345, 0xdeadbeef, 0xff800000, 0x4b000001
        .long 0x00000001, 0x7f7fffff, 0xc0000000, 0x3f800000
pat_rbx: .quad 0x1b1b1b1b1b1b1b1b
pat_rbp: .quad 0x2b2b2b2b2b2b2b2b
pat_r11: .quad 0x0badf00d0badf00d
pat_r12: .quad 0x1212121212121212
pat_r13: .quad 0x1313131313131313
pat_r14: .quad 0x1414141414141414
pat_r15: .quad 0x1515151515151515
canary: .quad 0x6361616e61727921

        .bss
        .p2align 3
s_fn:   .quad 0
s_out:  .quad 0
s_rsp:  .quad 0
s_avx:  .quad 0
s_rec:  .quad 0

        .text
// Junk in every vector register from number \first on; 256-bit when AVX is in use.
.macro JUNK_XMM first
        .irp n, 2,3,4,5,6,7,8,9,10,11,12,13,14,15
        .if \n >= \first
        movups junk(%rip), %xmm\n
        .endif
        .endr
.endm
.macro JUNK_YMM first
        .irp n, 2,3,4,5,6,7,8,9,10,11,12,13,14,15
        .if \n >= \first
        vmovups junk(%rip), %ymm\n
        .endif
        .endr
.endm
.macro LOAD_PATTERNS
        mov pat_rbx(%rip), %rbx
        mov pat_rbp(%rip), %rbp
        mov pat_r12(%rip), %r12
        mov pat_r13(%rip), %r13
        mov pat_r14(%rip), %r14
        mov pat_r15(%rip), %r15
.endm
.macro JUNK_GPRS
        mov $0x0badf00d0badf00d, %rax
        mov %rax, %rcx
        mov %rax, %rdx
        mov %rax, %r8
        mov %rax, %r9
        mov %rax, %r10
        mov %rax, %r11
.endm
// Fills 64 bytes at \off(%rsp) with the canary.
.macro SET_CANARY off
        mov canary(%rip), %rax
        .irp k, 0,8,16,24,32,40,48,56
        mov %rax, \off+\k(%rsp)
        .endr
.endm
// After the call: r11 is checked first, then collects the fault bits; rsp is restored first if
// it moved. The reads keep r11 although the platform convention would let them change it.
.macro CHECK_PRESERVED off
        cmp pat_r11(%rip), %r11
        mov $0, %r11d
        je 90f
        mov $1024, %r11d
90:
        cmp s_rsp(%rip), %rsp
        je 91f
        or $1, %r11d
        mov s_rsp(%rip), %rsp
91:     cmp pat_rbx(%rip), %rbx
        je 92f
        or $2, %r11d
92:     cmp pat_rbp(%rip), %rbp
        je 93f
        or $4, %r11d
93:     cmp pat_r12(%rip), %r12
        je 94f
        or $8, %r11d
94:     cmp pat_r13(%rip), %r13
        je 95f
        or $16, %r11d
95:     cmp pat_r14(%rip), %r14
        je 96f
        or $32, %r11d
96:     cmp pat_r15(%rip), %r15
        je 97f
        or $64, %r11d
97:     mov canary(%rip), %r10
        .irp k, 0,8,16,24,32,40,48,56
        cmp %r10, \off+\k(%rsp)
        je 98f
        or $128, %r11d
98:
        .endr
.endm

// The four-lane caller: coordinates from rdx (and rcx), results stored at \out, AVX when the
// int \avx is not 0. dims 2: x8 at rdx, y8 at rcx, junk from xmm2 on; dims 3: x8, y8 and z8
// one after another at rdx, z in xmm2, junk from xmm3 on.
.macro LANES_CALL4 name, out, avx, dims
        .globl \name
        .type \name, @function
\name:
        push %rbp
        push %rbx
        push %r12
        push %r13
        push %r14
        push %r15
        sub $72, %rsp                   // 16-byte aligned at the call; canary at 0..63
        mov %rdi, s_fn(%rip)
        mov \out, s_out(%rip)
        mov \avx, %eax                  // an int: only the low half is the argument
        mov %rax, s_avx(%rip)
        mov %rsp, s_rsp(%rip)
        SET_CANARY 0
        cmpq $0, s_avx(%rip)
        je 1f
        .if \dims == 2
        vmovups (%rdx), %ymm0
        vmovups (%rcx), %ymm1
        JUNK_YMM 2
        .else
        vmovups (%rdx), %ymm0
        vmovups 32(%rdx), %ymm1
        vmovups 64(%rdx), %ymm2
        JUNK_YMM 3
        .endif
        jmp 2f
1:
        .if \dims == 2
        movups (%rdx), %xmm0
        movups (%rcx), %xmm1
        JUNK_XMM 2
        .else
        movups (%rdx), %xmm0
        movups 32(%rdx), %xmm1
        movups 64(%rdx), %xmm2
        JUNK_XMM 3
        .endif
2:      mov %rsi, %rdi
        mov $0x5151515151515151, %rsi
        LOAD_PATTERNS
        JUNK_GPRS
        call *s_fn(%rip)
        CHECK_PRESERVED 0
        mov s_out(%rip), %rax
        cmpq $0, s_avx(%rip)
        je 3f
        vmovups %ymm0, (%rax)
        vmovups %ymm1, 32(%rax)
        vzeroupper
        jmp 4f
3:      movups %xmm0, (%rax)
        movups %xmm1, 16(%rax)
        movups %xmm2, 32(%rax)
        movups %xmm3, 48(%rax)
4:      mov %r11d, %eax
        add $72, %rsp
        pop %r15
        pop %r14
        pop %r13
        pop %r12
        pop %rbx
        pop %rbp
        ret
        .size \name, .-\name
.endm

// int u16test_lanes_call4(fn rdi, desc rsi, x8 rdx, y8 rcx, out r8, avx r9d)
        LANES_CALL4 u16test_lanes_call4, %r8, %r9d, 2
// int u16test_lanes_call4_3d(fn rdi, desc rsi, xyz24 rdx, out rcx, avx r8d)
        LANES_CALL4 u16test_lanes_call4_3d, %rcx, %r8d, 3

// int u16test_lanes_call8(fn rdi, record rsi, desc rdx, x8 rcx, y8 r8, avx r9d)
        .globl u16test_lanes_call8
        .type u16test_lanes_call8, @function
u16test_lanes_call8:
        push %rbp
        push %rbx
        push %r12
        push %r13
        push %r14
        push %r15
        sub $136, %rsp                  // arguments at 0..63, canary at 64..127
        mov %rdi, s_fn(%rip)
        mov %rsi, s_rec(%rip)
        mov %r9d, %eax                  // an int: only the low half is the argument
        mov %rax, s_avx(%rip)
        mov %rsp, s_rsp(%rip)
        SET_CANARY 64
        test %r9d, %r9d
        jz 1f
        // The stack argument area holds junk: the AVX10 routine must not read it.
        vmovups junk(%rip), %ymm2
        vmovups %ymm2, (%rsp)
        vmovups %ymm2, 32(%rsp)
        vmovups (%rcx), %ymm0
        vmovups (%r8), %ymm1
        JUNK_YMM 2
        jmp 2f
1:      movups (%rcx), %xmm0
        movups %xmm0, 0(%rsp)
        movups 16(%rcx), %xmm0
        movups %xmm0, 16(%rsp)
        movups (%r8), %xmm0
        movups %xmm0, 32(%rsp)
        movups 16(%r8), %xmm0
        movups %xmm0, 48(%rsp)
        movups junk(%rip), %xmm0
        movups junk(%rip), %xmm1
        JUNK_XMM 2
2:      mov %rsi, %rdi
        mov %rdx, %rsi
        LOAD_PATTERNS
        JUNK_GPRS
        call *s_fn(%rip)
        mov %rax, %r9
        CHECK_PRESERVED 64
        cmp s_rec(%rip), %r9
        je 3f
        or $256, %r11d
3:      cmpq $0, s_avx(%rip)
        je 4f
        // The AVX10 routines return no vector and leave every upper half cleared.
        vextractf128 $1, %ymm0, %xmm0
        .irp n, 1,2,3,4,5,6,7,8,9,10,11,12,13,14,15
        vextractf128 $1, %ymm\n, %xmm\n
        vpor %xmm\n, %xmm0, %xmm0
        .endr
        vptest %xmm0, %xmm0
        jz 5f
        or $512, %r11d
5:      vzeroupper
4:      mov %r11d, %eax
        add $136, %rsp
        pop %r15
        pop %r14
        pop %r13
        pop %r12
        pop %rbx
        pop %rbp
        ret
        .size u16test_lanes_call8, .-u16test_lanes_call8
