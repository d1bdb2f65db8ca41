// SYNTAX TEST "source.hack-asm" "names of the course's VM translator"
(Main.main$IF_TRUE0)
//^^^^^^^^^^^^^^^^^ entity.name.function.label.hack-asm
    @Main.main$ret.3
//   ^^^^^^^^^^^^^^^ variable.other.symbol.hack-asm
    @Sys.init
//   ^^^^^^^^ variable.other.symbol.hack-asm
    0;JMP
//  ^ keyword.other.comp.hack-asm
//    ^^^ keyword.control.jump.hack-asm
