// SYNTAX TEST "source.hack-asm" "the kinds of line"
(LOOP)
// <- punctuation.definition.label.begin.hack-asm
//^^^ entity.name.function.label.hack-asm
//   ^ punctuation.definition.label.end.hack-asm
    @i
//  ^ keyword.operator.address.hack-asm
//   ^ variable.other.symbol.hack-asm
    @21
//   ^^ constant.numeric.decimal.hack-asm
    @SCREEN
//   ^^^^^^ variable.language.predefined.hack-asm
    @R15
//   ^^^ variable.language.predefined.hack-asm
    @R16
//   ^^^ variable.other.symbol.hack-asm
    AM=M-1      // pop
//  ^^ keyword.other.dest.hack-asm
//    ^ punctuation.separator.dest.hack-asm
//     ^^^ keyword.other.comp.hack-asm
//              ^^^^^^ comment.line.double-slash.hack-asm
    D;JGT
//  ^ keyword.other.comp.hack-asm
//   ^ punctuation.separator.jump.hack-asm
//    ^^^ keyword.control.jump.hack-asm
