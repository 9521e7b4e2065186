; A mode-F picture under a GTIA mode. Parameters: $80 the PRIOR value; $81 = 1 to keep
; PRIOR 0 and let a display-list interrupt enter the GTIA mode in mid-line and leave it
; again two lines later, $81 = 2 to let it write colour register $86 (of $D000) with $87
; in mid-line and put the old value $88 back at the next line; $89 HSCROL, nonzero for
; scrolled lines. The screen byte at address a is lo(a) XOR 8 * hi(a).
        .setcpu "6502"

COLPM0  = $D012
COLPF0  = $D016
COLBK   = $D01A
PRIOR   = $D01B
DMACTL  = $D400
DLISTL  = $D402
DLISTH  = $D403
WSYNC   = $D40A
NMIEN   = $D40E
NMIRES  = $D40F

prior   = $80
midline = $81
ptr     = $82
tmp     = $84
colreg  = $86
colnew  = $87
colold  = $88
hscroll = $89
fline   = $8A        ; the mode-F instruction: $0F, or $1F when scrolled
HSCROL  = $D404
dlist   = $1000
screen  = $4000
done_at = $3000      ; $AA once the picture is set up
DLI_ROW = 60         ; the mode line whose last line raises the interrupt

        .segment "CODE"
start:  lda #0
        sta NMIEN
        sta DMACTL
; screen: pages $40-$5F
        lda #<screen
        sta ptr
        lda #>screen
        sta ptr+1
@page:  lda ptr+1
        asl a
        asl a
        asl a
        sta tmp
        ldy #0
@byte:  tya
        eor tmp
        sta (ptr),y
        iny
        bne @byte
        inc ptr+1
        lda ptr+1
        cmp #$60
        bne @page
; display list: 3 x blank 8, 100 mode-F lines from $4000, 92 from $5000, JVB
        ldx #0
        lda #$70
        sta dlist,x
        inx
        sta dlist,x
        inx
        sta dlist,x
        inx
        lda #$0F
        ldy hscroll
        beq @plain
        ora #$10
@plain: sta fline
        sty HSCROL
        ora #$40
        sta dlist,x
        inx
        lda #<screen
        sta dlist,x
        inx
        lda #>screen
        sta dlist,x
        inx
        ldy #99
        lda fline
@first: sta dlist,x
        inx
        dey
        bne @first
        lda fline
        ora #$40
        sta dlist,x
        inx
        lda #$00
        sta dlist,x
        inx
        lda #$50
        sta dlist,x
        inx
        ldy #91
        lda fline
@second: sta dlist,x
        inx
        dey
        bne @second
        lda #$41
        sta dlist,x
        inx
        lda #<dlist
        sta dlist,x
        inx
        lda #>dlist
        sta dlist,x
; colours: PM0-PM3, PF0-PF3, BK
        ldx #8
@col:   lda colours,x
        sta COLPM0,x
        dex
        bpl @col
        lda #<dlist
        sta DLISTL
        lda #>dlist
        sta DLISTH
        lda midline
        bne @dli
        lda prior
        sta PRIOR
        jmp @on
@dli:   cmp #2
        bne @enter
        lda prior
        sta PRIOR
        lda #<colour_nmi
        ldy #>colour_nmi
        jmp @vector
@enter: lda #0
        sta PRIOR
        lda #<nmi
        ldy #>nmi
@vector: sta $FFFA
        sty $FFFB
        lda fline
        ora #$80             ; the interrupt on mode line DLI_ROW
        sta dlist + 3 + 3 + DLI_ROW - 1
        lda #$80
        sta NMIEN
@on:    lda #$22
        sta DMACTL
        lda #$AA
        sta done_at
@spin:  jmp @spin

; Enter the GTIA mode in the middle of the next line, leave it in the middle of the
; line after the one that follows.
nmi:    pha
        txa
        pha
        sta WSYNC
        jsr delay
        lda prior
        sta PRIOR
        sta WSYNC
        sta WSYNC
        jsr delay
        lda #0
        sta PRIOR
        sta NMIRES
        pla
        tax
        pla
        rti

; A colour register written in the middle of the next line, put back after it.
colour_nmi:
        pha
        txa
        pha
        tya
        pha
        ldy colreg
        sta WSYNC
        jsr delay
        lda colnew
        sta $D000,y
        sta WSYNC
        lda colold
        sta $D000,y
        sta NMIRES
        pla
        tay
        pla
        tax
        pla
        rti

delay:  ldx #5
@d:     dex
        bne @d
        rts

colours: .byte $36, $5C, $72, $E8, $24, $4A, $86, $C8, $94
