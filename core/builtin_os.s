; Korbelin stand-in OS: the 8 KB image at 0xE000-0xFFFF that runs when no real
; OS ROM image could be loaded. It offers no OS services: it sets up a text
; screen that explains what is missing and then waits forever.
;
; Built by scripts/gen_builtin_os.sh (ca65/ld65, layout in builtin_os.cfg),
; which regenerates core/builtin_os.cpp from the assembled image.
;
; Memory map:
;   E000-E3FF  character set, 128 glyphs in ANTIC internal order
;   E400-F7FF  zero (the SIO entry E459-E45B, the cassette-open sites EF74 and
;              EFBC and the device table F0E3 lie here and stay inert)
;   F800-      reset code, then the display list and the 24x40 screen text
;   FCFB-FD12  NMI handler
;   FD13-FDBB  zero (cassette-open sites FD13 and FD60 of the XL/XE layout)
;   FDBC-      IRQ/BRK handler
;   FFFA-FFFF  NMI, reset and IRQ vectors
;
; Nothing here reads RAM it did not write itself, so the screen comes up the
; same whatever the memory held at power-on.

; ---------------------------------------------------------------- hardware
HPOSP0  = $D000         ; first GTIA write register (D000-D01E cleared)
COLPF1  = $D017
COLPF2  = $D018
COLBK   = $D01A
CONSOL  = $D01F
AUDF1   = $D200         ; first POKEY sound register (D200-D208 cleared)
IRQEN   = $D20E
DMACTL  = $D400
CHACTL  = $D401
DLISTL  = $D402
DLISTH  = $D403
HSCROL  = $D404
VSCROL  = $D405
CHBASE  = $D409
NMIEN   = $D40E
NMIST   = $D40F         ; read: interrupt status
NMIRES  = $D40F         ; write: acknowledge

; OS shadow locations, written only so that tools looking for the screen find it
SAVMSC  = $58
SDLSTL  = $0230

; ---------------------------------------------------------------- colours
TEXT_LUM      = $0E     ; bright letters
TEXT_PAPER    = $84     ; blue text area
BORDER_COLOUR = $80     ; darker blue around it

; ---------------------------------------------------------------- macros

; One glyph row: eight characters, '#' for a lit pixel, anything else dark.
.macro row bits
    .assert .strlen(bits) = 8, error, "a glyph row has 8 pixels"
    .byte ((.strat(bits,0) = '#') << 7) | ((.strat(bits,1) = '#') << 6) | ((.strat(bits,2) = '#') << 5) | ((.strat(bits,3) = '#') << 4) | ((.strat(bits,4) = '#') << 3) | ((.strat(bits,5) = '#') << 2) | ((.strat(bits,6) = '#') << 1) | (.strat(bits,7) = '#')
.endmacro

; Marks where the next glyph starts, by its internal code, so a glyph that is
; missing a row or out of order stops the build.
.macro glyph code
    .assert * = charset + (code) * 8, error, "glyph out of place"
.endmacro

; A 40-character screen row with the text centred. ATASCII 0x20-0x5F is internal
; 0x00-0x3F, 0x60-0x7F is the same in both, so plain ASCII text converts here.
; `inverse` is $80 for an inverse-video row, 0 for a normal one.
.macro centred_row str, inverse
    .local pad
    .assert .strlen(str) <= 40, error, "screen row longer than 40 characters"
    pad = (40 - .strlen(str)) / 2
    .repeat pad
        .byte inverse
    .endrepeat
    .repeat .strlen(str), i
        .assert .strat(str, i) >= $20 && .strat(str, i) < $7B, error, "character without a glyph"
        .byte (.strat(str, i) - ((.strat(str, i) < $60) * $20)) | inverse
    .endrepeat
    .repeat 40 - pad - .strlen(str)
        .byte inverse
    .endrepeat
.endmacro

.macro blank_rows count
    .res (count) * 40, $00
.endmacro

; ---------------------------------------------------------------- reset

.segment "CODE"

reset:
    sei
    cld
    ldx #$FF
    txs

    ; Quiet everything before the screen is set up: no interrupts, no DMA,
    ; no sound, no players or missiles.
    lda #0
    sta NMIEN
    sta DMACTL
    sta IRQEN
    ldx #8
@clear_pokey:
    sta AUDF1,x
    dex
    bpl @clear_pokey
    ldx #$1E
@clear_gtia:
    sta HPOSP0,x
    dex
    bpl @clear_gtia
    sta HSCROL
    sta VSCROL
    lda #$08            ; console speaker idle
    sta CONSOL

    lda #TEXT_LUM
    sta COLPF1
    lda #TEXT_PAPER
    sta COLPF2
    lda #BORDER_COLOUR
    sta COLBK

    lda #$02            ; inverse video shown, characters not blanked
    sta CHACTL
    lda #>charset
    sta CHBASE
    lda #<dlist
    sta DLISTL
    sta SDLSTL
    lda #>dlist
    sta DLISTH
    sta SDLSTL+1
    lda #<screen
    sta SAVMSC
    lda #>screen
    sta SAVMSC+1

    lda #$22            ; normal playfield width, display-list DMA on
    sta DMACTL

halt:
    jmp halt

; ---------------------------------------------------------------- display list

.segment "DLIST"

; Three blank 8-line groups centre the 24 text rows; one LMS row, 23 more rows
; following on in memory, then jump and wait for the vertical blank.
dlist:
    .byte $70, $70, $70
    .byte $42
    .word screen
    .repeat 23
        .byte $02
    .endrepeat
    .byte $41
    .word dlist
dlist_end:

; ANTIC's display-list counter does not carry past a 1 KB boundary.
.assert (dlist & $FC00) = ((dlist_end - 1) & $FC00), error, "display list crosses a 1 KB boundary"

; ---------------------------------------------------------------- screen text

.segment "SCREEN"

screen:
    blank_rows 4
    centred_row "", $80
    centred_row "EMULATION HALTED", $80
    centred_row "", $80
    blank_rows 2
    centred_row "No Atari OS ROM image was found,", 0
    centred_row "so this machine cannot start.", 0
    blank_rows 2
    centred_row "Please place a real OS image", 0
    centred_row "in the ROM search path:", 0
    blank_rows 1
    centred_row "atarixl.rom   for the XL/XE", 0
    centred_row "atariosb.rom  for the 400/800", 0
    blank_rows 1
    centred_row "and restart the emulator.", 0
    blank_rows 4
screen_end:

.assert screen_end - screen = 24 * 40, error, "the screen must be 24 rows of 40"
; ANTIC's screen address counter does not carry past a 4 KB boundary.
.assert (screen & $F000) = ((screen_end - 1) & $F000), error, "screen text crosses a 4 KB boundary"

; ---------------------------------------------------------------- NMI

.segment "NMICODE"

; With NMIEN at zero only the 400/800 RESET key arrives here; it brings the
; halt screen up afresh. Anything else is acknowledged and ignored.
nmi:
    pha
    lda NMIST
    and #$20            ; RESET key
    bne @reset_key
    sta NMIRES
    pla
    rti
@reset_key:
    sta NMIRES
    jmp reset

; ---------------------------------------------------------------- IRQ / BRK

.segment "IRQCODE"

; An IRQ is switched off at its source. A BRK means the processor strayed
; into zero-filled memory, so the halt screen is started again.
irq:
    pha
    txa
    pha
    tsx
    lda $0103,x         ; status byte pushed by the interrupt
    and #$10            ; B flag
    bne @brk
    lda #0
    sta IRQEN
    pla
    tax
    pla
    rti
@brk:
    jmp reset

; ---------------------------------------------------------------- vectors

.segment "VECTORS"
    .word nmi           ; FFFA
    .word reset         ; FFFC
    .word irq           ; FFFE

.assert reset = $F800, error, "reset entry must be at F800"
.assert nmi = $FCFB, error, "NMI entry must be at FCFB"
.assert irq = $FDBC, error, "IRQ entry must be at FDBC"

; ---------------------------------------------------------------- character set
; Square-cornered letters with two-pixel vertical strokes, one-pixel horizontal
; strokes; capitals on rows 0-6, lower case x-height rows 2-6 with descenders
; into row 7. The box pieces (internal 0x43, 0x45, 0x51, 0x52, 0x5A, 0x7C)
; share their stroke positions so menu frames join up.

.segment "CHARSET"

charset:

; ---- internal 0x00-0x3F: ATASCII 0x20-0x5F

glyph $00   ; space
    row "........"
    row "........"
    row "........"
    row "........"
    row "........"
    row "........"
    row "........"
    row "........"
glyph $01   ; !
    row "...##..."
    row "...##..."
    row "...##..."
    row "...##..."
    row "...##..."
    row "........"
    row "...##..."
    row "........"
glyph $02   ; "
    row ".##..##."
    row ".##..##."
    row ".##..##."
    row "........"
    row "........"
    row "........"
    row "........"
    row "........"
glyph $03   ; #
    row "........"
    row ".##..##."
    row "########"
    row ".##..##."
    row "########"
    row ".##..##."
    row "........"
    row "........"
glyph $04   ; $
    row "...##..."
    row ".######."
    row ".##....."
    row ".######."
    row ".....##."
    row ".######."
    row "...##..."
    row "........"
glyph $05   ; %
    row "##...##."
    row "##..##.."
    row "...##..."
    row "..##...."
    row ".##..##."
    row "##...##."
    row "........"
    row "........"
glyph $06   ; &
    row "..###..."
    row ".##.##.."
    row "..###..."
    row ".###.##."
    row ".##.###."
    row ".##..##."
    row "..###.##"
    row "........"
glyph $07   ; '
    row "...##..."
    row "...##..."
    row "..##...."
    row "........"
    row "........"
    row "........"
    row "........"
    row "........"
glyph $08   ; (
    row "....##.."
    row "...##..."
    row "..##...."
    row "..##...."
    row "..##...."
    row "...##..."
    row "....##.."
    row "........"
glyph $09   ; )
    row "..##...."
    row "...##..."
    row "....##.."
    row "....##.."
    row "....##.."
    row "...##..."
    row "..##...."
    row "........"
glyph $0A   ; *
    row "........"
    row ".##..##."
    row "..####.."
    row "########"
    row "..####.."
    row ".##..##."
    row "........"
    row "........"
glyph $0B   ; +
    row "........"
    row "...##..."
    row "...##..."
    row ".######."
    row "...##..."
    row "...##..."
    row "........"
    row "........"
glyph $0C   ; ,
    row "........"
    row "........"
    row "........"
    row "........"
    row "........"
    row "...##..."
    row "...##..."
    row "..##...."
glyph $0D   ; -
    row "........"
    row "........"
    row "........"
    row ".######."
    row "........"
    row "........"
    row "........"
    row "........"
glyph $0E   ; .
    row "........"
    row "........"
    row "........"
    row "........"
    row "........"
    row "...##..."
    row "...##..."
    row "........"
glyph $0F   ; /
    row "......##"
    row ".....##."
    row "....##.."
    row "...##..."
    row "..##...."
    row ".##....."
    row "##......"
    row "........"
glyph $10   ; 0
    row ".######."
    row ".##..##."
    row ".##.###."
    row ".###.##."
    row ".##..##."
    row ".##..##."
    row ".######."
    row "........"
glyph $11   ; 1
    row "...##..."
    row "..###..."
    row "...##..."
    row "...##..."
    row "...##..."
    row "...##..."
    row ".######."
    row "........"
glyph $12   ; 2
    row ".######."
    row ".....##."
    row ".....##."
    row ".######."
    row ".##....."
    row ".##....."
    row ".######."
    row "........"
glyph $13   ; 3
    row ".######."
    row ".....##."
    row ".....##."
    row "..#####."
    row ".....##."
    row ".....##."
    row ".######."
    row "........"
glyph $14   ; 4
    row ".##..##."
    row ".##..##."
    row ".##..##."
    row ".######."
    row ".....##."
    row ".....##."
    row ".....##."
    row "........"
glyph $15   ; 5
    row ".######."
    row ".##....."
    row ".#####.."
    row ".....##."
    row ".....##."
    row ".##..##."
    row ".#####.."
    row "........"
glyph $16   ; 6
    row ".######."
    row ".##....."
    row ".##....."
    row ".######."
    row ".##..##."
    row ".##..##."
    row ".######."
    row "........"
glyph $17   ; 7
    row ".######."
    row ".....##."
    row ".....##."
    row "....##.."
    row "...##..."
    row "...##..."
    row "...##..."
    row "........"
glyph $18   ; 8
    row "..####.."
    row ".##..##."
    row ".##..##."
    row "..####.."
    row ".##..##."
    row ".##..##."
    row ".######."
    row "........"
glyph $19   ; 9
    row ".######."
    row ".##..##."
    row ".##..##."
    row ".######."
    row ".....##."
    row ".....##."
    row ".######."
    row "........"
glyph $1A   ; :
    row "........"
    row "...##..."
    row "...##..."
    row "........"
    row "...##..."
    row "...##..."
    row "........"
    row "........"
glyph $1B   ; ;
    row "........"
    row "...##..."
    row "...##..."
    row "........"
    row "...##..."
    row "...##..."
    row "..##...."
    row "........"
glyph $1C   ; <
    row ".....##."
    row "....##.."
    row "...##..."
    row "..##...."
    row "...##..."
    row "....##.."
    row ".....##."
    row "........"
glyph $1D   ; =
    row "........"
    row "........"
    row ".######."
    row "........"
    row ".######."
    row "........"
    row "........"
    row "........"
glyph $1E   ; >
    row ".##....."
    row "..##...."
    row "...##..."
    row "....##.."
    row "...##..."
    row "..##...."
    row ".##....."
    row "........"
glyph $1F   ; ?
    row ".######."
    row ".....##."
    row ".....##."
    row "...####."
    row "...##..."
    row "........"
    row "...##..."
    row "........"
glyph $20   ; @
    row ".######."
    row ".##..##."
    row ".##.###."
    row ".##.###."
    row ".##....."
    row ".##....."
    row ".######."
    row "........"
glyph $21   ; A
    row ".######."
    row ".##..##."
    row ".##..##."
    row ".######."
    row ".##..##."
    row ".##..##."
    row ".##..##."
    row "........"
glyph $22   ; B
    row ".#####.."
    row ".##..##."
    row ".##..##."
    row ".#####.."
    row ".##..##."
    row ".##..##."
    row ".#####.."
    row "........"
glyph $23   ; C
    row ".######."
    row ".##....."
    row ".##....."
    row ".##....."
    row ".##....."
    row ".##....."
    row ".######."
    row "........"
glyph $24   ; D
    row ".####..."
    row ".##.##.."
    row ".##..##."
    row ".##..##."
    row ".##..##."
    row ".##.##.."
    row ".####..."
    row "........"
glyph $25   ; E
    row ".######."
    row ".##....."
    row ".##....."
    row ".#####.."
    row ".##....."
    row ".##....."
    row ".######."
    row "........"
glyph $26   ; F
    row ".######."
    row ".##....."
    row ".##....."
    row ".#####.."
    row ".##....."
    row ".##....."
    row ".##....."
    row "........"
glyph $27   ; G
    row ".######."
    row ".##....."
    row ".##....."
    row ".##.###."
    row ".##..##."
    row ".##..##."
    row ".######."
    row "........"
glyph $28   ; H
    row ".##..##."
    row ".##..##."
    row ".##..##."
    row ".######."
    row ".##..##."
    row ".##..##."
    row ".##..##."
    row "........"
glyph $29   ; I
    row ".######."
    row "...##..."
    row "...##..."
    row "...##..."
    row "...##..."
    row "...##..."
    row ".######."
    row "........"
glyph $2A   ; J
    row ".....##."
    row ".....##."
    row ".....##."
    row ".....##."
    row ".....##."
    row ".##..##."
    row ".######."
    row "........"
glyph $2B   ; K
    row ".##..##."
    row ".##.##.."
    row ".####..."
    row ".###...."
    row ".####..."
    row ".##.##.."
    row ".##..##."
    row "........"
glyph $2C   ; L
    row ".##....."
    row ".##....."
    row ".##....."
    row ".##....."
    row ".##....."
    row ".##....."
    row ".######."
    row "........"
glyph $2D   ; M
    row "##...##."
    row "###.###."
    row "#######."
    row "##.#.##."
    row "##...##."
    row "##...##."
    row "##...##."
    row "........"
glyph $2E   ; N
    row ".##..##."
    row ".###.##."
    row ".######."
    row ".##.###."
    row ".##..##."
    row ".##..##."
    row ".##..##."
    row "........"
glyph $2F   ; O
    row ".######."
    row ".##..##."
    row ".##..##."
    row ".##..##."
    row ".##..##."
    row ".##..##."
    row ".######."
    row "........"
glyph $30   ; P
    row ".######."
    row ".##..##."
    row ".##..##."
    row ".######."
    row ".##....."
    row ".##....."
    row ".##....."
    row "........"
glyph $31   ; Q
    row ".######."
    row ".##..##."
    row ".##..##."
    row ".##..##."
    row ".##.###."
    row ".######."
    row "......##"
    row "........"
glyph $32   ; R
    row ".######."
    row ".##..##."
    row ".##..##."
    row ".#####.."
    row ".##.##.."
    row ".##..##."
    row ".##..##."
    row "........"
glyph $33   ; S
    row ".######."
    row ".##....."
    row ".##....."
    row ".######."
    row ".....##."
    row ".....##."
    row ".######."
    row "........"
glyph $34   ; T
    row ".######."
    row "...##..."
    row "...##..."
    row "...##..."
    row "...##..."
    row "...##..."
    row "...##..."
    row "........"
glyph $35   ; U
    row ".##..##."
    row ".##..##."
    row ".##..##."
    row ".##..##."
    row ".##..##."
    row ".##..##."
    row ".######."
    row "........"
glyph $36   ; V
    row ".##..##."
    row ".##..##."
    row ".##..##."
    row ".##..##."
    row ".##..##."
    row "..####.."
    row "...##..."
    row "........"
glyph $37   ; W
    row "##...##."
    row "##...##."
    row "##...##."
    row "##.#.##."
    row "#######."
    row "###.###."
    row "##...##."
    row "........"
glyph $38   ; X
    row ".##..##."
    row ".##..##."
    row "..####.."
    row "...##..."
    row "..####.."
    row ".##..##."
    row ".##..##."
    row "........"
glyph $39   ; Y
    row ".##..##."
    row ".##..##."
    row ".##..##."
    row "..####.."
    row "...##..."
    row "...##..."
    row "...##..."
    row "........"
glyph $3A   ; Z
    row ".######."
    row ".....##."
    row "....##.."
    row "...##..."
    row "..##...."
    row ".##....."
    row ".######."
    row "........"
glyph $3B   ; [
    row "..####.."
    row "..##...."
    row "..##...."
    row "..##...."
    row "..##...."
    row "..##...."
    row "..####.."
    row "........"
glyph $3C   ; backslash
    row "##......"
    row ".##....."
    row "..##...."
    row "...##..."
    row "....##.."
    row ".....##."
    row "......##"
    row "........"
glyph $3D   ; ]
    row "..####.."
    row "....##.."
    row "....##.."
    row "....##.."
    row "....##.."
    row "....##.."
    row "..####.."
    row "........"
glyph $3E   ; ^
    row "...##..."
    row "..####.."
    row ".##..##."
    row "##....##"
    row "........"
    row "........"
    row "........"
    row "........"
glyph $3F   ; _
    row "........"
    row "........"
    row "........"
    row "........"
    row "........"
    row "........"
    row "........"
    row "########"

; ---- internal 0x40-0x5F: ATASCII 0x00-0x1F, graphics

glyph $40   ; heart
    row "........"
    row ".##..##."
    row "########"
    row "########"
    row ".######."
    row "..####.."
    row "...##..."
    row "........"
glyph $41   ; line with a branch to the right
    row "...##..."
    row "...##..."
    row "...##..."
    row "...#####"
    row "...#####"
    row "...##..."
    row "...##..."
    row "...##..."
glyph $42   ; bar at the right edge
    row "......##"
    row "......##"
    row "......##"
    row "......##"
    row "......##"
    row "......##"
    row "......##"
    row "......##"
glyph $43   ; bottom-right corner
    row "...##..."
    row "...##..."
    row "...##..."
    row "#####..."
    row "#####..."
    row "........"
    row "........"
    row "........"
glyph $44   ; line with a branch to the left
    row "...##..."
    row "...##..."
    row "...##..."
    row "#####..."
    row "#####..."
    row "...##..."
    row "...##..."
    row "...##..."
glyph $45   ; top-right corner
    row "........"
    row "........"
    row "........"
    row "#####..."
    row "#####..."
    row "...##..."
    row "...##..."
    row "...##..."
glyph $46   ; rising diagonal
    row ".......#"
    row "......##"
    row ".....##."
    row "....##.."
    row "...##..."
    row "..##...."
    row ".##....."
    row "##......"
glyph $47   ; falling diagonal
    row "#......."
    row "##......"
    row ".##....."
    row "..##...."
    row "...##..."
    row "....##.."
    row ".....##."
    row "......##"
glyph $48   ; lower-right triangle
    row ".......#"
    row "......##"
    row ".....###"
    row "....####"
    row "...#####"
    row "..######"
    row ".#######"
    row "########"
glyph $49   ; lower-right quarter
    row "........"
    row "........"
    row "........"
    row "........"
    row "....####"
    row "....####"
    row "....####"
    row "....####"
glyph $4A   ; lower-left triangle
    row "#......."
    row "##......"
    row "###....."
    row "####...."
    row "#####..."
    row "######.."
    row "#######."
    row "########"
glyph $4B   ; upper-right quarter
    row "....####"
    row "....####"
    row "....####"
    row "....####"
    row "........"
    row "........"
    row "........"
    row "........"
glyph $4C   ; upper-left quarter
    row "####...."
    row "####...."
    row "####...."
    row "####...."
    row "........"
    row "........"
    row "........"
    row "........"
glyph $4D   ; bar at the top
    row "########"
    row "########"
    row "........"
    row "........"
    row "........"
    row "........"
    row "........"
    row "........"
glyph $4E   ; bar at the bottom
    row "........"
    row "........"
    row "........"
    row "........"
    row "........"
    row "........"
    row "########"
    row "########"
glyph $4F   ; lower-left quarter
    row "........"
    row "........"
    row "........"
    row "........"
    row "####...."
    row "####...."
    row "####...."
    row "####...."
glyph $50   ; club
    row "...##..."
    row "..####.."
    row "..####.."
    row "##.##.##"
    row "########"
    row "##.##.##"
    row "...##..."
    row "..####.."
glyph $51   ; top-left corner
    row "........"
    row "........"
    row "........"
    row "...#####"
    row "...#####"
    row "...##..."
    row "...##..."
    row "...##..."
glyph $52   ; horizontal line
    row "........"
    row "........"
    row "........"
    row "########"
    row "########"
    row "........"
    row "........"
    row "........"
glyph $53   ; cross
    row "...##..."
    row "...##..."
    row "...##..."
    row "########"
    row "########"
    row "...##..."
    row "...##..."
    row "...##..."
glyph $54   ; ball
    row "........"
    row "..####.."
    row ".######."
    row ".######."
    row ".######."
    row "..####.."
    row "........"
    row "........"
glyph $55   ; lower half
    row "........"
    row "........"
    row "........"
    row "........"
    row "########"
    row "########"
    row "########"
    row "########"
glyph $56   ; bar at the left edge
    row "##......"
    row "##......"
    row "##......"
    row "##......"
    row "##......"
    row "##......"
    row "##......"
    row "##......"
glyph $57   ; line with a branch down
    row "........"
    row "........"
    row "........"
    row "########"
    row "########"
    row "...##..."
    row "...##..."
    row "...##..."
glyph $58   ; line with a branch up
    row "...##..."
    row "...##..."
    row "...##..."
    row "########"
    row "########"
    row "........"
    row "........"
    row "........"
glyph $59   ; left half
    row "####...."
    row "####...."
    row "####...."
    row "####...."
    row "####...."
    row "####...."
    row "####...."
    row "####...."
glyph $5A   ; bottom-left corner
    row "...##..."
    row "...##..."
    row "...##..."
    row "...#####"
    row "...#####"
    row "........"
    row "........"
    row "........"
glyph $5B   ; escape: a boxed E
    row "########"
    row "#......#"
    row "#.####.#"
    row "#.##...#"
    row "#.###..#"
    row "#.##...#"
    row "#.####.#"
    row "########"
glyph $5C   ; arrow up
    row "...##..."
    row "..####.."
    row ".######."
    row "...##..."
    row "...##..."
    row "...##..."
    row "...##..."
    row "........"
glyph $5D   ; arrow down
    row "...##..."
    row "...##..."
    row "...##..."
    row "...##..."
    row ".######."
    row "..####.."
    row "...##..."
    row "........"
glyph $5E   ; arrow left
    row "...#...."
    row "..##...."
    row ".#######"
    row "########"
    row ".#######"
    row "..##...."
    row "...#...."
    row "........"
glyph $5F   ; arrow right
    row "....#..."
    row "....##.."
    row "#######."
    row "########"
    row "#######."
    row "....##.."
    row "....#..."
    row "........"

; ---- internal 0x60-0x7F: ATASCII 0x60-0x7F

glyph $60   ; diamond
    row "...##..."
    row "..####.."
    row ".######."
    row "########"
    row ".######."
    row "..####.."
    row "...##..."
    row "........"
glyph $61   ; a
    row "........"
    row "........"
    row ".#####.."
    row ".....##."
    row ".######."
    row ".##..##."
    row ".######."
    row "........"
glyph $62   ; b
    row ".##....."
    row ".##....."
    row ".######."
    row ".##..##."
    row ".##..##."
    row ".##..##."
    row ".######."
    row "........"
glyph $63   ; c
    row "........"
    row "........"
    row ".######."
    row ".##....."
    row ".##....."
    row ".##....."
    row ".######."
    row "........"
glyph $64   ; d
    row ".....##."
    row ".....##."
    row ".######."
    row ".##..##."
    row ".##..##."
    row ".##..##."
    row ".######."
    row "........"
glyph $65   ; e
    row "........"
    row "........"
    row ".######."
    row ".##..##."
    row ".######."
    row ".##....."
    row ".######."
    row "........"
glyph $66   ; f
    row "...####."
    row "...##..."
    row ".######."
    row "...##..."
    row "...##..."
    row "...##..."
    row "...##..."
    row "........"
glyph $67   ; g
    row "........"
    row "........"
    row ".######."
    row ".##..##."
    row ".##..##."
    row ".######."
    row ".....##."
    row ".######."
glyph $68   ; h
    row ".##....."
    row ".##....."
    row ".######."
    row ".##..##."
    row ".##..##."
    row ".##..##."
    row ".##..##."
    row "........"
glyph $69   ; i
    row "...##..."
    row "........"
    row "..###..."
    row "...##..."
    row "...##..."
    row "...##..."
    row "..####.."
    row "........"
glyph $6A   ; j
    row ".....##."
    row "........"
    row "....###."
    row ".....##."
    row ".....##."
    row ".....##."
    row ".##..##."
    row ".######."
glyph $6B   ; k
    row ".##....."
    row ".##....."
    row ".##..##."
    row ".##.##.."
    row ".####..."
    row ".##.##.."
    row ".##..##."
    row "........"
glyph $6C   ; l
    row "..###..."
    row "...##..."
    row "...##..."
    row "...##..."
    row "...##..."
    row "...##..."
    row "..####.."
    row "........"
glyph $6D   ; m
    row "........"
    row "........"
    row "#######."
    row "##.#.##."
    row "##.#.##."
    row "##.#.##."
    row "##.#.##."
    row "........"
glyph $6E   ; n
    row "........"
    row "........"
    row ".######."
    row ".##..##."
    row ".##..##."
    row ".##..##."
    row ".##..##."
    row "........"
glyph $6F   ; o
    row "........"
    row "........"
    row ".######."
    row ".##..##."
    row ".##..##."
    row ".##..##."
    row ".######."
    row "........"
glyph $70   ; p
    row "........"
    row "........"
    row ".######."
    row ".##..##."
    row ".##..##."
    row ".######."
    row ".##....."
    row ".##....."
glyph $71   ; q
    row "........"
    row "........"
    row ".######."
    row ".##..##."
    row ".##..##."
    row ".######."
    row ".....##."
    row ".....##."
glyph $72   ; r
    row "........"
    row "........"
    row ".######."
    row ".##..##."
    row ".##....."
    row ".##....."
    row ".##....."
    row "........"
glyph $73   ; s
    row "........"
    row "........"
    row ".######."
    row ".##....."
    row ".######."
    row ".....##."
    row ".######."
    row "........"
glyph $74   ; t
    row "...##..."
    row "...##..."
    row ".######."
    row "...##..."
    row "...##..."
    row "...##..."
    row "...####."
    row "........"
glyph $75   ; u
    row "........"
    row "........"
    row ".##..##."
    row ".##..##."
    row ".##..##."
    row ".##..##."
    row ".######."
    row "........"
glyph $76   ; v
    row "........"
    row "........"
    row ".##..##."
    row ".##..##."
    row ".##..##."
    row "..####.."
    row "...##..."
    row "........"
glyph $77   ; w
    row "........"
    row "........"
    row "##.#.##."
    row "##.#.##."
    row "##.#.##."
    row "##.#.##."
    row "#######."
    row "........"
glyph $78   ; x
    row "........"
    row "........"
    row ".##..##."
    row "..####.."
    row "...##..."
    row "..####.."
    row ".##..##."
    row "........"
glyph $79   ; y
    row "........"
    row "........"
    row ".##..##."
    row ".##..##."
    row ".##..##."
    row ".######."
    row ".....##."
    row ".######."
glyph $7A   ; z
    row "........"
    row "........"
    row ".######."
    row "....##.."
    row "...##..."
    row "..##...."
    row ".######."
    row "........"
glyph $7B   ; spade
    row "...##..."
    row "..####.."
    row ".######."
    row "########"
    row "########"
    row "...##..."
    row "..####.."
    row "........"
glyph $7C   ; vertical line
    row "...##..."
    row "...##..."
    row "...##..."
    row "...##..."
    row "...##..."
    row "...##..."
    row "...##..."
    row "...##..."
glyph $7D   ; clear screen: a bent arrow
    row "..##...."
    row ".###...."
    row "########"
    row ".###..##"
    row "..##..##"
    row "......##"
    row "......##"
    row "........"
glyph $7E   ; backspace: triangle pointing left
    row ".....##."
    row "....###."
    row "...####."
    row "..#####."
    row "...####."
    row "....###."
    row ".....##."
    row "........"
glyph $7F   ; tab: triangle pointing right
    row ".##....."
    row ".###...."
    row ".####..."
    row ".#####.."
    row ".####..."
    row ".###...."
    row ".##....."
    row "........"
charset_end:

.assert charset_end - charset = 1024, error, "the character set must be 128 glyphs"
