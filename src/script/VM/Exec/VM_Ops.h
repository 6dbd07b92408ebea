// The decoded op kinds in one list: the kind enum, the handler table of
// the loop and every per-kind property are made from it, so a kind is added
// in one place and the handler table follows the enum's order by
// construction. X(kind, handler label in Execute, flags, magic operand).
// A kind's handler label may serve several kinds (the handler reads the
// kind where the forms differ).
#pragma once

// The op calls out (a script, a built-in function, a setter that is not a
// plain field) or runs the general way.
#define VM_CALLS_OUT 1
// The operand (a, b or c) whose integer constant a mod or div by a constant
// takes its magic number from (VM_ModMagic); 0 for none.
#define VM_MAGIC_A 1
#define VM_MAGIC_B 2
#define VM_MAGIC_C 3

// ---- the decoded form of verified code ----
// One op per instruction start, indexed by the start's word offset, and an
// end op at the code's size. Common forms get ops of their own, with their
// operands resolved; an integer constant takes the arithmetic or comparison
// after it, and a comparison the conditional branch after it, as one op.
// The ops of the later words stay, so a branch into them still lands on an
// op. Everything else is a general op: the loop runs it from the code's own
// words.
// The forms of a constant on the number on top (ADDK SUBK MULK CMPK_BRANCH)
// and on a local, an argument, a field or a variable of self (the ARITHK
// and CMPK_BRANCH forms) keep it as a real in magic, but for a mod (its
// VM_ModMagic): a whole constant also stays in its operand, a constant that
// is not whole (or a .d one) leaves 0 there. VMOP_ARITH_CHAIN reads them as
// they do; the other forms built on these take whole constants only.
#define VM_OP_LIST(X) \
    X(GENERAL, general, VM_CALLS_OUT, 0)                                                                              \
    X(END, end, 0, 0)                                                                                                 \
    X(PUSH_INT, pushInt, 0, 0) /* a: the value */                                                                     \
    X(PUSH_BOOL, pushBool, 0, 0) /* a: the value */                                                                   \
    X(PUSH_DOUBLE, pushDouble, 0, 0) /* b, c: the bits */                                                             \
    X(PUSH_LOCAL, pushLocal, 0, 0) /* a: variable id */                                                               \
    X(PUSH_ARGUMENT, pushArgument, 0, 0) /* a: argument slot (a built-in variable that reads one) */                  \
    X(POP_LOCAL, popLocal, 0, 0) /* a: variable id, b: t2 (a number type, or .s) */                                   \
    X(ADD, add, 0, 0) /* b: t1, c: t2 */                                                                              \
    X(SUB, sub, 0, 0)                                                                                                 \
    X(MUL, mul, 0, 0)                                                                                                 \
    X(DIV, div, 0, 0)                                                                                                 \
    X(ADDK, addK, 0, 0) /* a: the integer constant, c: t2; words - 1 are the push's */                                \
    X(SUBK, subK, 0, 0)                                                                                               \
    X(MULK, mulK, 0, 0)                                                                                               \
    X(CMP, compare, 0, 0) /* a: opcode, b: t1, c: t2 */                                                               \
    X(CMPK, compareK, 0, 0) /* a: constant, b: opcode, c: t2 */                                                       \
    X(CMP_BRANCH, compareBranch, 0, 0) /* a: target op, b: opcode | t1 << 8 | t2 << 12 | taken-when-true << 16 */     \
    X(CMPK_BRANCH, compareKBranch, 0, 0) /* a: constant, b: as above (t1 is .i), c: target op */                      \
    X(B, branch, 0, 0) /* a: target op */                                                                             \
    X(BT, branchTrue, 0, 0)                                                                                           \
    X(BF, branchFalse, 0, 0)                                                                                          \
    X(POPZ, popz, 0, 0) /* b: the slot's type (a number type, or .v holding a number) */                              \
    /* A call; a script's that runs in the loop keeps its code object in                                              \
       magic while c is g_VMCodeGeneration (see there). */                                                            \
    X(CALL, call, VM_CALLS_OUT, 0) /* a: function id, b: argument count, c: generation of the code in magic (0 none) */ \
    /* A call of a built-in whose number form takes this many arguments                                               \
       (a, b as in VMOP_CALL): reals in, a real out, no argument block; any                                           \
       other argument, or a case the form leaves to the body, is VMOP_CALL's. */                                      \
    X(CALL_NUMBER, callNumber, VM_CALLS_OUT, 0)                                                                       \
    X(RET, ret, VM_CALLS_OUT, 0) /* of a .v */                                                                        \
    /* A local, an integer constant and the arithmetic on them (.i.v), the                                            \
       result pushed or (the second form) stored to a local. */                                                       \
    X(LOCAL_ARITHK, localArithK, 0, VM_MAGIC_B) /* a: local id, b: constant, extra: arithmetic */                     \
    X(LOCAL_ARITHK_POP, localArithKPop, 0, VM_MAGIC_B) /* as above, c: the local stored to */                         \
    /* A local compared with an integer constant, and the branch on it. */                                            \
    X(LOCAL_CMPK_BRANCH, localCompareKBranch, 0, 0) /* a: local id, b: constant, c: target op, extra: opcode | taken-when-true << 8 */ \
    /* Arithmetic with a .v side whose result is stored to a local. */                                                \
    X(ARITH_POP_LOCAL, arithPopLocal, 0, 0) /* a: local id, b: t1, c: t2, extra: arithmetic */                        \
    /* The local forms above on an argument slot (a). */                                                              \
    X(ARGUMENT_ARITHK, argumentArithK, 0, VM_MAGIC_B)                                                                 \
    X(ARGUMENT_CMPK_BRANCH, argumentCompareKBranch, 0, 0)                                                             \
    X(MOD, mod, 0, 0) /* b: t1, c: t2 */                                                                              \
    X(MODK, modK, 0, VM_MAGIC_A) /* a: the integer constant (not 0), c: t2 */                                         \
    X(CONV, conv, 0, 0) /* b: t1, c: t2 (numbers and flags only, t1 != t2) */                                         \
    X(PUSH_REAL, pushReal, 0, 0) /* b, c: the bits of a real pushed as a .v (a constant and its conv) */              \
    /* A variable of self (written self.name or name alone): a built-in one                                           \
       through its getter or setter, or one of the instance's own list. */                                            \
    X(PUSH_BUILTIN, pushBuiltin, 0, 0) /* a: built-in id */                                                           \
    X(POP_BUILTIN, popBuiltin, VM_CALLS_OUT, 0) /* a: built-in id, b: t2 (a number type) */                           \
    X(PUSH_SELF, pushSelf, 0, 0) /* a: variable id, b: the instance (-1 self, -6 unqualified) */                      \
    X(POP_SELF, popSelf, 0, 0) /* a: variable id, b: t2 (a number type), c: the instance */                           \
    /* Two locals or arguments and the arithmetic on them (.v.v), pushed or                                           \
       (the second form) stored to a local; or compared and branched on.                                              \
       VM_SOURCE_ARGUMENT_A / _B in extra mark an argument slot. */                                                   \
    X(LOCAL_LOCAL_ARITH, localLocalArith, 0, 0) /* a, b: local ids, extra: arithmetic */                              \
    X(LOCAL_LOCAL_ARITH_POP, localLocalArithPop, 0, 0) /* as above, c: the local stored to */                         \
    X(LOCAL_LOCAL_CMP_BRANCH, localLocalCompareBranch, 0, 0) /* a, b: local ids, c: target op, extra: opcode | taken-when-true << 8 */ \
    /* The top slot (of type c) and a local or argument on its right, the                                             \
       result in its place or (the second form) stored to local b. */                                                 \
    X(ARITH_LOCAL, arithLocal, 0, 0) /* a: local id, c: the top's type, extra: arithmetic */                          \
    X(ARITH_LOCAL_POP, arithLocalPop, 0, 0) /* a: local id, b: the local stored to, c, extra: as above */             \
    X(PUSH_TEXT, pushText, 0, 0) /* a: text index */                                                                  \
    X(ADD_TEXT, addText, 0, 0) /* add of a text and a text or .v (b: t1, c: t2) */                                    \
    X(CONCAT_TEXT, concatText, 0, 0) /* a: text index: a pushed text joined to the .v text below */                   \
    /* An integer constant, the arithmetic of the .v below with it, and the                                           \
       result stored to a local. */                                                                                   \
    X(ARITHK_POP_LOCAL, arithKPopLocal, 0, VM_MAGIC_A) /* a: the constant (not 0 for mod), b: the local, extra: arithmetic */ \
    /* An element of a variable whose instance and index are on the stack                                             \
       (of a local, self's own variable or a global it runs here, any other                                           \
       the general way); c: the local's slot where the instance is -7. */                                             \
    X(PUSH_ELEMENT, pushElement, 0, 0) /* a: variable id */                                                           \
    X(POP_ELEMENT, popElement, 0, 0) /* a: variable id, b: t2 (a number type) */                                      \
    /* A local's step stored back to it (as VMOP_LOCAL_ARITHK_POP), the b                                             \
       after it and the VMOP_LOCAL_CMPK_BRANCH on the same local that b goes                                          \
       to (a loop's step, branch back and test) run as one. */                                                        \
    X(LOCAL_STEP_LOOP, localStepLoop, 0, 0) /* a: local id, b: constant, c: the test op, extra: arithmetic */         \
    /* The local forms with an integer constant on a built-in variable of                                             \
       self that is a field of the instance (a: its VM_FieldRead), read in                                            \
       place; the stored form (c: the VM_FieldStore of the built-in stored                                            \
       to) ends in a pop of two words. */                                                                             \
    X(FIELD_ARITHK, fieldArithK, 0, VM_MAGIC_B)                                                                       \
    X(FIELD_ARITHK_POP, fieldArithKPop, 0, VM_MAGIC_B)                                                                \
    X(FIELD_CMPK_BRANCH, fieldCompareKBranch, 0, 0)                                                                   \
    /* The end of a with block's body: on to its next instance (a: the                                                \
       body's op), or the block's end the general way. */                                                             \
    X(POPENV, popEnv, VM_CALLS_OUT, 0)                                                                                \
    /* The local forms with an integer constant on a variable of self's own                                           \
       list (a: its id; VM_SELF_UNQUALIFIED in extra when written without                                             \
       "self."); the stored form stores to c (VM_SELF_UNQUALIFIED_C) with a                                           \
       pop of two words. */                                                                                           \
    X(SELF_ARITHK, selfArithK, 0, VM_MAGIC_B)                                                                         \
    X(SELF_ARITHK_POP, selfArithKPop, 0, VM_MAGIC_B)                                                                  \
    X(SELF_CMPK_BRANCH, selfCompareKBranch, 0, 0)                                                                     \
    /* Two field built-ins of self (a, b: VM_FieldRead), their addition,                                              \
       subtraction or multiplication (extra) stored to a field (c:                                                    \
       VM_FieldStore) with a pop of two words. */                                                                     \
    X(FIELD_FIELD_ARITH_POP, fieldFieldArithPop, 0, 0)                                                                \
    /* A text made a .v (run the general way unless fused), and a text                                                \
       constant pushed as a .v (a call's argument) as one op. */                                                      \
    X(CONV_TEXT, general, 0, 0)                                                                                       \
    X(PUSH_TEXT_VALUE, pushTextValue, 0, 0) /* a: text index */                                                       \
    /* A local pushed as the first argument of a built-in's call (the push                                            \
       right before the call): a text is lent to the built-in instead of                                              \
       copied, as built-ins neither change nor free their arguments and                                               \
       cannot reach the caller's locals. */                                                                           \
    X(LOCAL_CALL_BUILTIN, localCallBuiltin, VM_CALLS_OUT, 0) /* a: local id, b: function id, c: argument count, extra: the push's words */ \
    /* The top number slot pushed again (a repeat's counter, a switch's value). */                                    \
    X(DUP, dup, 0, 0) /* b: its type */                                                                               \
    /* A repeat's count down: the counter (.i) on top less 1, and the branch                                          \
       back to the body while it is not 0 (push 1, sub, dup, conv, bt). */                                            \
    X(COUNT_DOWN, countDown, 0, 0) /* a: target op */                                                                 \
    /* A global variable (global.name) of a number. */                                                                \
    X(PUSH_GLOBAL, pushGlobal, 0, 0) /* a: variable id */                                                             \
    X(POP_GLOBAL, popGlobal, VM_CALLS_OUT, 0) /* a: variable id, b: t2 (a number type) */                             \
    /* The bitwise ops, div, and the logic of flags on numbers or flags,                                              \
       and neg and not, by the value operations without the general path's                                            \
       round trip; operands that could fail (texts, arrays, a divisor below                                           \
       1) go the general way. */                                                                                      \
    X(VALUE_ARITH, valueArith, 0, 0) /* a: opcode, b: t1, c: t2 */                                                    \
    X(VALUE_UNARY, valueUnary, 0, 0) /* a: opcode, b: t1 */                                                           \
    /* An element of an array whose instance and index are pushed right                                               \
       before it: the array a local's (instance -7, a: its slot), self's own                                          \
       variable's (self.name or name alone) or a global's (a: its id), as                                             \
       VM_ELEMENT_HOLDER of extra says; the index a local, an argument or a                                           \
       constant (plus a constant), or the sum or difference of two locals or                                          \
       arguments, made .i, or two such as row and column: read and pushed as                                          \
       a .v, or (the second form) the number below them (of type                                                      \
       VM_ELEMENT_T2 of extra) stored to it. b, c: the first index's source                                           \
       and constant; magic: the second's, source in the low half.                                                     \
       VM_ELEMENT_* in extra tell the sources' kinds. */                                                              \
    X(ELEMENT, element, 0, 0)                                                                                         \
    X(ELEMENT_STORE, elementStore, 0, 0)                                                                              \
    /* A variable of the instance (or object) whose id is on top (.i),                                                \
       written name.variable: read, or a number stored from the slot below. */                                        \
    X(PUSH_TARGET, pushTarget, 0, 0) /* a: variable id, c: as below */                                                \
    X(POP_TARGET, popTarget, VM_CALLS_OUT, 0) /* a: variable id, b: t2 (a number type), c: as below */                \
    /* The same with the instance id a local (a; an argument slot with                                               \
       VM_SOURCE_ARGUMENT_A in extra) made .i right before (its push and                                              \
       conv): b: variable id, c: the VM_FieldRead (a read) or                                                         \
       VM_FieldStore (a store) of a field built-in, else -1 and 0; extra:                                             \
       t2 of the store. */                                                                                            \
    X(LOCAL_TARGET, localTarget, 0, 0)                                                                                \
    X(LOCAL_TARGET_POP, localTargetPop, VM_CALLS_OUT, 0)                                                              \
    /* A variable of the instance a local names (as VMOP_LOCAL_TARGET),                                               \
       an integer constant (c) added, subtracted or multiplied (extra)                                                \
       and the result stored back to it: o.hp += 1. magic: the read's                                                 \
       VM_FieldRead (low half) and the store's VM_FieldStore. */                                                      \
    X(LOCAL_TARGET_ARITHK_POP, localTargetArithKPop, VM_CALLS_OUT, 0)                                                 \
    /* A VMOP_LOCAL_TARGET read as the right operand of +, - or * (extra)                                             \
       on the .v number below it, the result in that one's place. */                                                  \
    X(LOCAL_TARGET_ARITH, localTargetArith, 0, 0)                                                                     \
    /* A local's step stored back to it (as VMOP_LOCAL_ARITHK_POP) and the b                                          \
       after it (c: its target op) run as one, where the loop's test is not                                           \
       the one VMOP_LOCAL_STEP_LOOP takes. */                                                                         \
    X(LOCAL_STEP_BRANCH, localStepBranch, 0, 0)                                                                       \
    /* A local, an integer constant and the arithmetic on them (as                                                    \
       VMOP_LOCAL_ARITHK), with the .v number below on the left of a second                                           \
       arithmetic (extra >> 4) whose result takes its place. */                                                       \
    X(LOCAL_ARITHK_ARITH, localArithKArith, 0, VM_MAGIC_B)                                                            \
    /* The .v number on top compared with a local or an argument (a;                                                  \
       VM_SOURCE_ARGUMENT_A in extra) and the branch on it (c: target op,                                             \
       extra: opcode | taken-when-true << 8). */                                                                      \
    X(LOCAL_CMP_BRANCH, localCompareBranch, 0, 0)                                                                     \
    /* A VMOP_ELEMENT of one index whose element is stored to a local                                                 \
       (magic: its id), or compared with the .v value below it, or with a                                             \
       local or an argument on its right (VM_ELEMENT_RIGHT_SOURCE) or, the                                            \
       op at its push, its left (VM_ELEMENT_LEFT_SOURCE), and branched on                                             \
       (magic: target op | (opcode | taken-when-true << 8) << 32, the                                                 \
       source from VM_ELEMENT_RIGHT_SHIFT on); texts compare in place. */                                             \
    X(ELEMENT_POP, elementPop, 0, 0)                                                                                  \
    X(ELEMENT_CMP_BRANCH, elementCompareBranch, 0, 0)                                                                 \
    /* The value below compared with what VMOP_ARITH_LOCAL makes of the top                                           \
       and a local, or with a local plus, minus or times an integer                                                   \
       constant (as VMOP_LOCAL_ARITHK: a, b, extra), and the branch on it                                             \
       (magic: target op | (opcode | taken-when-true << 8) << 32). */                                                 \
    X(ARITH_LOCAL_CMP_BRANCH, arithLocalCompareBranch, 0, 0)                                                          \
    X(LOCAL_ARITHK_CMP_BRANCH, localArithKCompareBranch, 0, 0)                                                        \
    /* A local's number (magic: its id) pushed and stored to an element of                                            \
       one index as VMOP_ELEMENT_STORE does (a, b, c, extra). */                                                      \
    X(LOCAL_TO_ELEMENT, localToElement, 0, 0)                                                                         \
    /* A local (a) and another (b) with an integer constant (c) on its right,                                         \
       x op (y op k), pushed as a .v: extra as in VMOP_LOCAL_ARITHK_ARITH. */                                         \
    X(LOCAL_LOCALK_ARITH, localLocalKArith, 0, VM_MAGIC_C)                                                            \
    /* A local (a) compared with another (b) plus, minus or times an integer                                          \
       constant (c), x < y - k, and the branch on it (extra: the arithmetic;                                          \
       magic as in VMOP_ARITH_LOCAL_CMP_BRANCH). */                                                                   \
    X(LOCAL_LOCALK_CMP_BRANCH, localLocalKCompareBranch, 0, 0)                                                        \
    /* Three locals (a, b, c), (x op y) op2 z (extra: op | op2 << 4), pushed                                          \
       as a .v or (the second form) stored to a local (magic: its id). */                                             \
    X(LOCAL3_ARITH, local3Arith, 0, 0)                                                                                \
    X(LOCAL3_ARITH_POP, local3Arith, 0, 0)                                                                            \
    /* A field's or a variable of self's step stored back to it (as                                                   \
       VMOP_FIELD_ARITHK_POP, VMOP_SELF_ARITHK_POP of + - *) and the test of                                          \
       what was stored against a constant right after it (x += 1; if (x >                                             \
       600)) as one: a, b, c as the step's; extra: VM_STEP_TEST_* fields;                                             \
       magic: the test's target op | its constant << 32. */                                                           \
    X(FIELD_STEP_TEST, fieldStepTest, 0, 0)                                                                           \
    X(SELF_STEP_TEST, selfStepTest, 0, 0)                                                                             \
    /* A local's or an argument's whole part (a) and an integer constant (b)                                          \
       under &, |, ^, << or >> (made .i by a conv first: VM_BITK_INT in                                               \
       extra, the result .i) or under those or div (the whole part as 32                                              \
       bits, the result a .v):                                                                                        \
       pushed, or (the second form) stored to a local (c). extra: the                                                 \
       opcode, VM_BITK_INT, VM_SOURCE_ARGUMENT_A. */                                                                  \
    X(LOCAL_BITK, localBitK, 0, VM_MAGIC_B)                                                                           \
    X(LOCAL_BITK_POP, localBitK, 0, VM_MAGIC_B)                                                                       \
    /* A local (a) compared with an integer constant (b), the flag pushed                                             \
       (extra: opcode). */                                                                                            \
    X(LOCAL_CMPK, localCompareK, 0, 0)                                                                                \
    /* &&, || or ^^ of two flags (a: opcode) and the branch on the result                                             \
       (c: target op, extra: taken-when-true). */                                                                     \
    X(FLAG_LOGIC_BRANCH, flagLogicBranch, 0, 0)                                                                       \
    /* A local (a) made .i (its push and a conv), for the op after it (an                                             \
       instance id for name.variable, an index): extra: the two's words. */                                           \
    X(LOCAL_INT, localInt, 0, 0)                                                                                      \
    /* Up to four pushes right before a call of a script or a built-in, each                                          \
       of a local, an argument slot, a constant made a .v or a field of self                                          \
       (at the first of them; each of the others is one of these ops too):                                            \
       their values go straight into the callee's arguments. The first                                                \
       push's operands stay (a; b, c the real's bits, or c the field's                                                \
       VM_FieldRead; words); magic: VM_CALL_SOURCE_* | the op of each push                                            \
       << 3 (8 bits each, the first push's lowest), the ops to the call <<                                            \
       32, the pushes << 40, 1 << 48 when one reads a variable,                                                       \
       and 1 << 49 for a built-in. */                                                                                 \
    X(CALL_SOURCES, callSources, VM_CALLS_OUT, 0)                                                                     \
    /* argument[i]: the built-in that reads an argument slot by index (a: its                                         \
       id), of self or written alone, with the instance and index on the                                              \
       stack. A real inside the count is read in place; anything else (the                                            \
       errors) runs the general way. */                                                                               \
    X(PUSH_ARGUMENT_AT, pushArgumentAt, 0, 0)                                                                         \
    /* exit in the code's own body (no script call running): the end of the                                           \
       run, with nothing left on the stack; otherwise the general way. */                                             \
    X(EXIT, exitRun, 0, 0)                                                                                            \
    /* Forms of the ops above whose arithmetic or comparison the decoder                                              \
       knows, so the handler skips the switch on it; each falls back to its                                           \
       general form for anything else.                                                                                \
       VMOP_LOCAL_STEP_LOOP of + (a - k made a + -k) and a test of <, <=,                                             \
       >= or > (in the order of the opcodes); magic: the test's target op |                                           \
       the op after the test << 32. */                                                                                \
    X(STEP_LOOP_ADD_LT, stepLoopAddLt, 0, 0)                                                                          \
    X(STEP_LOOP_ADD_LE, stepLoopAddLe, 0, 0)                                                                          \
    X(STEP_LOOP_ADD_GE, stepLoopAddGe, 0, 0)                                                                          \
    X(STEP_LOOP_ADD_GT, stepLoopAddGt, 0, 0)                                                                          \
    /* VMOP_LOCAL_STEP_BRANCH of + whose b goes to a VMOP_LOCAL_LOCAL_CMP_BRANCH                                      \
       of the stepped local against another local or an argument (the limit),                                         \
       taken as one, the test's targets in magic as above. */                                                         \
    X(STEP_LIMIT_ADD_LT, stepLimitAddLt, 0, 0)                                                                        \
    X(STEP_LIMIT_ADD_LE, stepLimitAddLe, 0, 0)                                                                        \
    X(STEP_LIMIT_ADD_GE, stepLimitAddGe, 0, 0)                                                                        \
    X(STEP_LIMIT_ADD_GT, stepLimitAddGt, 0, 0)                                                                        \
    /* VMOP_LOCAL_LOCAL_ARITH_POP of x = x op y (a local x) for +, - and *. */                                        \
    X(LOCAL_ACCUM_ADD, localAccumAdd, 0, 0)                                                                           \
    X(LOCAL_ACCUM_SUB, localAccumSub, 0, 0)                                                                           \
    X(LOCAL_ACCUM_MUL, localAccumMul, 0, 0)                                                                           \
    /* A field of self (a: its VM_FieldRead) compared with an integer                                                 \
       constant (b), the flag pushed (extra: opcode). */                                                              \
    X(FIELD_CMPK, fieldCompareK, 0, 0)                                                                                \
    /* A field of self (a: its VM_FieldRead) with a variable of self or a                                             \
       local (b: its id; VM_SELF_UNQUALIFIED or VM_FIELD_SOURCE_LOCAL in                                              \
       extra) on its right under + - or * (extra), stored to a field (c:                                              \
       its VM_FieldStore) with a pop of two words: x += speed. */                                                     \
    X(FIELD_SOURCE_ARITH_POP, fieldSourceArithPop, 0, 0)                                                              \
    /* A variable of self (a: its id) with a variable of self, a local or a                                          \
       field of self (b: its id, or its VM_FieldRead; VM_SELF_UNQUALIFIED_B,                                          \
       VM_FIELD_SOURCE_LOCAL or VM_SOURCE_FIELD in extra) on its right under                                          \
       + - or * (extra), stored to a variable of self (c) with a pop of two                                           \
       words: t += v. */                                                                                              \
    X(SELF_SOURCE_ARITH_POP, selfSourceArithPop, 0, 0)                                                                \
    /* VMOP_LOCAL_STEP_BRANCH of + whose b goes to a test that starts with a                                          \
       push of the stepped local (i < n - 1): the step, the branch and that                                           \
       push as one (magic: the op after the push). */                                                                 \
    X(STEP_PUSH_ADD, stepPushAdd, 0, 0)                                                                               \
    /* As VMOP_LOCAL3_ARITH and its stored form, of x op2 (y op z). */                                                \
    X(LOCAL3R_ARITH, local3RightArith, 0, 0)                                                                          \
    X(LOCAL3R_ARITH_POP, local3RightArith, 0, 0)                                                                      \
    /* x = (x op y) op2 k of a local x and a local or argument y (b;                                                  \
       VM_SOURCE_ARGUMENT_B), k an integer constant (c, not 0 for mod; magic                                          \
       its VM_ModMagic), op2 not /: extra op | op2 << 4. */                                                           \
    X(LOCAL_ACCUM_K, localAccumK, 0, VM_MAGIC_C)                                                                      \
    /* VMOP_LOCAL_LOCALK_ARITH of + - * k (not mod) stored to a local                                                 \
       (magic: its id): x += y * 2. */                                                                                \
    X(LOCAL_LOCALK_ARITH_POP, localLocalKArith, 0, 0)                                                                 \
    /* VMOP_LOCAL3_ARITH and VMOP_LOCAL3R_ARITH, then op3 k (not /; k not 0                                           \
       for mod), stored to a local: r = (r + i * j) mod K. extra: op | op2 <<                                         \
       4 | op3 << 8; magic: the local stored to | k << 32; the magic of                                               \
       VM_ModK sits in the next op's (the first push's operand word). */                                              \
    X(LOCAL3_ACCUM_K, local3Arith, 0, 0)                                                                              \
    X(LOCAL3R_ACCUM_K, local3RightArith, 0, 0)                                                                        \
    /* The .v number on top compared with (x op k) op2 y of a local x, an                                             \
       integer constant k (b; op + - *) and a local or an argument y (c;                                              \
       VM_SOURCE_ARGUMENT_B), extra: op | op2 << 4, and the branch on it                                              \
       (magic as in VMOP_ARITH_LOCAL_CMP_BRANCH): j < n - 1 - i. */                                                   \
    X(LOCAL_ARITHK_LOCAL_CMP_BRANCH, localArithKLocalCompareBranch, 0, 0)                                             \
    /* Two flags of VMOP_FIELD_CMPK or VMOP_LOCAL_CMPK joined by && || or ^^                                          \
       and the branch on the result, x < 0 || x > 640: a, b, extra as in the                                          \
       first flag's op, c: target op; magic: the second flag's op (which                                              \
       stays whole) | the first is a field << 8 | the second is << 9 |                                                \
       both read one source << 11 | whether it is taken for flags p, q                                                \
       (the join worked out when decoded) at bit p | q << 1 of the four                                               \
       from VM_FLAGS_TAKEN_SHIFT. */                                                                                  \
    X(FLAGS_CMPK_BRANCH, flagsCompareKBranch, 0, 0)                                                                   \
    /* A comparison of a text (.s, on top) with a .v (run the general way   \
       unless fused), and the forms that compare a local, or the .v on top, \
       with a text constant in place, no text copied: the flag pushed       \
       (a: the local, b: the text's index, c: opcode), or put in the .v's   \
       place (a: the text's index, c: opcode); or, VM_TEXT_CMP_BRANCH in    \
       extra, the branch on it taken instead (magic). */                    \
    X(CMP_TEXT, general, 0, 0) /* a: opcode */                               \
    X(LOCAL_TEXT_CMP, localTextCmp, 0, 0)                                    \
    X(TEXT_CMP, textCmp, 0, 0)                                               \
    /* A bitwise op or a shift of the .i (or, VM_INT_LEFT_VALUE, the .v      \
       number) below and a right operand of any source (VM_INT_RIGHT_* of    \
       extra: the .i on top, the .v on top made .i, a local made .i, a       \
       constant in a), pushed or stored to local c (VM_INT_STORE); extra:    \
       opcode | source << 8. With VM_INT_LEFT_LOCAL the left is local b,     \
       read by the op (its push is the op's first instruction). */          \
    X(INT_OP, intOp, 0, 0)                                                   \
    /* A switch's cases of integer constants in a row, extra of them from   \
       this one on (one alone too), each the value on top (of type b) pushed \
       again, compared equal with its constant (a) and branched on (to op    \
       c), the value staying on top (dup, push, seq, bt): tested in one op,  \
       the branches counted as the chain counts them. */                     \
    X(SWITCH_K, switchK, 0, 0)                                               \
    /* A VMOP_ELEMENT read as the right operand of +, - or * on the                                                   \
       .v number below it, the result in that one's place (the arithmetic                                             \
       in VM_ELEMENT_ARITH of extra). */                                                                              \
    X(ELEMENT_ARITH, elementArith, 0, 0)                                                                              \
    /* An integer constant (b) stored to a local (a); with c, the row of     \
       drops and jumps after it (x = k; break) taken as VMOP_POPZ_B takes    \
       it (extra, c, magic as there). */                                     \
    X(LOCAL_SET_K, localSetK, 0, 0)                                          \
    /* A local's number (a) pushed as a switch's value and the                \
       VMOP_SWITCH_K after it (extra: the push's words; magic: that chain's   \
       table, as the chain's first op has it). */                             \
    X(LOCAL_SWITCH_K, localSwitchK, 0, 0)                                    \
    /* Numbers dropped (extra of them, each of type b, as VMOP_POPZ) and     \
       jumps taken (c of them) in a row, from a drop or a b on: a switch's   \
       or a loop's way out, a break out of nested switches. The op's own     \
       a stays (a b's target); magic: the op the row ends at | 1 << 32 when  \
       the row starts with a b | the type << 40. */                          \
    X(POPZ_B, popzBranch, 0, 0)                                              \
    /* A local or an argument (a; VM_SOURCE_ARGUMENT_A), under + - * or    \
       mod with an integer constant (b) or as it is (VM_FLAG_AS_IS),        \
       compared with an integer constant (c), the flag pushed or joined     \
       by && || or ^^ to the flag below; or (the second form) the branch on \
       that (its target op in the a of the push's operand word). extra:     \
       VM_FLAG_* fields. */                                                 \
    X(LOCAL_FLAG, localFlag, 0, VM_MAGIC_B)                                  \
    X(LOCAL_FLAG_BRANCH, localFlagBranch, 0, VM_MAGIC_B)                    \
    /* A bitwise op or a shift of a local (b; made .i, or as a .v with      \
       VM_INT_LEFT_VALUE) and, on its right, another local (a) made .i      \
       under a bitwise op or a shift with an integer constant (magic),      \
       x ^ (x << 13), or made .i after + - * with it (VM_INT_INNER_ARITH,    \
       x & (x - 1)): pushed or stored to local c (VM_INT_STORE); extra:     \
       the op | the inner op << 5 and the VM_INT_* flags. */               \
    X(LOCAL_INT_BITK, localIntBitK, 0, 0)                                   \
    /* Stores between a local and a field built-in of self. A local or an  \
       argument (a; VM_SOURCE_ARGUMENT_A in extra) stored to a field (c: its \
       VM_FieldStore) with a pop of two words: x = a. */                    \
    X(LOCAL_TO_FIELD, localToField, 0, 0)                                   \
    /* VMOP_FIELD_ARITHK with its result stored to local c: a = x + 1. */   \
    X(FIELD_ARITHK_POP_LOCAL, fieldArithKPopLocal, 0, VM_MAGIC_B)           \
    /* Flag runs. A VMOP_LOCAL_FLAG with no join (or a VMOP_LOCAL_CMPK     \
       made one) and the VMOP_LOCAL_FLAG ops joined to it after it, up to  \
       the one that branches: a < 1 && b mod 2 == 0 || c == 3 as one op,   \
       the flags never on the stack. The head's operands are its own; the  \
       ops it runs through stay as they are. */                            \
    X(FLAG_RUN, flagRun, 0, VM_MAGIC_B)                                     \
    /* ---- numbers carried from op to op ----                              \
       VMOP_LOCAL_ARITHK or VMOP_ARGUMENT_ARITHK (VM_CHAIN_ARGUMENT in c)    \
       whose number the arithmetic ops after it take on as their left side   \
       (VMOP_ARITH_LOCAL, VMOP_ADDK SUBK MULK MODK on a .v) up to a store to \
       a local (VMOP_ARITHK_POP_LOCAL, VMOP_ARITH_LOCAL_POP, VMOP_POP_LOCAL   \
       of a .v) or, VM_CHAIN_PUSHED in c, a push: h = (h * 31 + c) mod m,     \
       no slot written and read between; each op's operands its own. */     \
    X(ARITH_CHAIN, arithChain, 0, VM_MAGIC_B)                                \
    /* A VMOP_ELEMENT whose element the op after it takes: a                 \
       VMOP_ELEMENT_CMP_BRANCH of the number below (a[j] > a[j + 1]), the    \
       two reals compared where they sit; or a VMOP_ELEMENT_STORE of a .v    \
       (a[j] = a[j + 1]), the real stored without its push. The read's       \
       operands are the op's own, the second op's are its own (it stays);    \
       anything else runs the read as VMOP_ELEMENT. */                       \
    X(ELEMENT_PAIR_CMP_BRANCH, elementPairCompareBranch, 0, 0)               \
    X(ELEMENT_COPY, elementCopy, 0, 0)                                       \
    /* end of the list */
