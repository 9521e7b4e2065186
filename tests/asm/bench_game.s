; A boot disk that keeps the machine as busy as a game: a full screen of mode E with
; varied data, four players and four missiles moving every frame, one screen row
; rewritten every frame and four tones, all from the deferred vertical blank, which
; also counts the frames at $0600 (a word).
        .setcpu "6502"

ATRACT  = $4D
SDMCTL  = $022F
SDLSTL  = $0230
GPRIOR  = $026F
PCOLR0  = $02C0
COLOR0  = $02C4
HPOSP0  = $D000
HPOSM0  = $D004
GRACTL  = $D01D
AUDF1   = $D200
AUDCTL  = $D208
SKCTL   = $D20F
PMBASE  = $D407
SETVBV  = $E45C
XITVBV  = $E462

counter = $0600
pm      = $3000                 ; single-line players and missiles
missiles = pm + $300
players = pm + $400
screen0 = $4000                 ; rows 0-101: a mode line may not cross a 4 KB boundary
screen1 = $5000                 ; rows 102-191
ROWS    = 192
SPLIT   = 102

ptr     = $80                   ; zero page of the absent BASIC
ptr2    = $82
seed    = $84
row     = $85                   ; the row rewritten next
note    = $86
tmp     = $87
px      = $88                   ; players: x, dx, y, dy; missiles: x, dx
pdx     = $8C
py      = $90
pdy     = $94
mx      = $98
mdx     = $9C
old     = $A0
lo      = $A1
hi      = $A2

        .org $2000
image:  .byte 0, <((image_end - image + 127) / 128)
        .word image
        .word done
        jmp start

; 192 lines of mode E below 24 blank lines
dlist:  .byte $70, $70, $70
        .byte $4E, <screen0, >screen0
        .res SPLIT - 1, $0E
        .byte $4E, <screen1, >screen1
        .res ROWS - SPLIT - 1, $0E
        .byte $41, <dlist, >dlist
dlist_end:

start:  lda #0
        sta SDMCTL
        sta ptr
        lda #>pm                ; clear the player/missile area
        sta ptr+1
        ldx #8
        lda #0
        tay
clear:  sta (ptr),y
        iny
        bne clear
        inc ptr+1
        dex
        bne clear

        lda #$A7                ; every row from a running 8-bit shift register
        sta seed
        ldx #0
fill:   lda rowlo,x
        sta ptr
        lda rowhi,x
        sta ptr+1
        ldy #39
fillb:  lda seed
        asl a
        bcc :+
        eor #$1D
:       sta seed
        sta (ptr),y
        dey
        bpl fillb
        inx
        cpx #ROWS
        bne fill

        ldx #15                 ; positions and speeds
init:   lda start_values,x
        sta px,x
        dex
        bpl init
        ldx #3
pminit: lda start_mx,x
        sta mx,x
        lda start_mdx,x
        sta mdx,x
        jsr draw
        dex
        bpl pminit
        ldx #8
colours: lda start_colours,x
        sta PCOLR0,x
        dex
        bpl colours
        lda #1
        sta GPRIOR

        lda #0
        sta AUDCTL
        sta row
        sta note
        lda #3
        sta SKCTL
        ldx #3
tones:  txa                     ; AUDF and AUDC of channel X + 1
        asl a
        tay
        lda notes,x
        sta AUDF1,y
        lda volumes,x
        sta AUDF1+1,y
        dex
        bpl tones

        lda #>pm
        sta PMBASE
        lda #3
        sta GRACTL
        lda #<dlist
        sta SDLSTL
        lda #>dlist
        sta SDLSTL+1
        lda #0
        sta counter
        sta counter+1
        lda #7
        ldx #>vbi
        ldy #<vbi
        jsr SETVBV
        lda #$3E                ; normal width, players and missiles single-line, list
        sta SDMCTL
halt:   jmp halt
done:   rts

vbi:    inc counter
        bne :+
        inc counter+1
:       lda #0
        sta ATRACT

        ldx #3
move:   jsr erase
        lda #48
        sta lo
        lda #200
        sta hi
        lda px,x
        jsr step_pdx
        sta px,x
        sta HPOSP0,x
        lda mx,x
        jsr step_mdx
        sta mx,x
        sta HPOSM0,x
        lda #32
        sta lo
        lda #208
        sta hi
        lda py,x
        jsr step_pdy
        sta py,x
        jsr draw
        dex
        bpl move

        ldx row                 ; the next row gets new bytes
        lda rowlo,x
        sta ptr
        lda rowhi,x
        sta ptr+1
        lda counter
        ldy #39
:       sta (ptr),y
        clc
        adc #$35
        dey
        bpl :-
        inx
        cpx #ROWS
        bcc :+
        ldx #0
:       stx row

        lda counter             ; a new chord every 8 frames
        and #7
        bne vbi_end
        inc note
        ldx #3
chord:  txa                     ; channel X + 1 plays note 2X + note
        asl a
        clc
        adc note
        and #7
        tay
        lda notes,y
        pha
        txa
        asl a
        tay
        pla
        sta AUDF1,y
        dex
        bpl chord
vbi_end: jmp XITVBV

; A + speed,x, turned back at lo and hi: the motion of every object on both axes.
.macro STEP speed
        .local ok
        sta old
        clc
        adc speed,x
        cmp lo
        bcc :+
        cmp hi
        bcc ok
:       lda speed,x
        eor #$FF
        clc
        adc #1
        sta speed,x
        lda old
ok:     rts
.endmacro
step_pdx: STEP pdx
step_pdy: STEP pdy
step_mdx: STEP mdx

; ptr: player X at its row, ptr2: missile X's rows (eight, four below the player's top)
pm_pointers:
        lda py,x
        sta ptr
        clc
        adc #4
        sta ptr2
        txa
        clc
        adc #>players
        sta ptr+1
        lda #>missiles
        sta ptr2+1
        rts

erase:  jsr pm_pointers
        lda #0
        ldy #15
:       sta (ptr),y
        dey
        bpl :-
        lda mmask,x
        eor #$FF
        sta tmp
        ldy #7
:       lda (ptr2),y
        and tmp
        sta (ptr2),y
        dey
        bpl :-
        rts

draw:   jsr pm_pointers
        ldy #15
:       lda shape,y
        sta (ptr),y
        dey
        bpl :-
        ldy #7
:       lda (ptr2),y
        ora mmask,x
        sta (ptr2),y
        dey
        bpl :-
        rts

start_values:
        .byte 60, 90, 120, 150          ; px
        .byte 1, $FF, 2, $FE            ; pdx
        .byte 40, 80, 120, 160          ; py
        .byte 1, 2, $FF, $FE            ; pdy
start_mx: .byte 70, 100, 130, 160
start_mdx: .byte $FE, 1, $FF, 2
start_colours:
        .byte $46, $86, $D6, $1A        ; players
        .byte $28, $CA, $94, $00, $00   ; playfield 0-3, background
mmask:  .byte $03, $0C, $30, $C0
shape:  .byte $18, $3C, $7E, $FF, $DB, $FF, $7E, $3C
        .byte $66, $C3, $81, $C3, $66, $3C, $18, $00
notes:  .byte $51, $48, $40, $3C, $35, $30, $2D, $28
volumes: .byte $A8, $A6, $A6, $A4

rowlo:  .repeat SPLIT, i
        .byte <(screen0 + i * 40)
        .endrep
        .repeat ROWS - SPLIT, i
        .byte <(screen1 + i * 40)
        .endrep
rowhi:  .repeat SPLIT, i
        .byte >(screen0 + i * 40)
        .endrep
        .repeat ROWS - SPLIT, i
        .byte >(screen1 + i * 40)
        .endrep
image_end:
        .assert (dlist & $FC00) = ((dlist_end - 1) & $FC00), error, "the display list crosses 1 KB"
