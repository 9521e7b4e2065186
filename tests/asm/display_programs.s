; 6502 programs for the display tests. Entry points by a jump table at $2000;
; parameters in zero page from $80, results from $3000.
        .setcpu "6502"

COLPM0  = $D012
COLPF0  = $D016
COLBK   = $D01A
PRIOR   = $D01B
HITCLR  = $D01E
CONSOL  = $D01F
HPOSP0  = $D000
P0PF    = $D004
TRIG0   = $D010
GRACTL  = $D01D
DMACTL  = $D400
WSYNC   = $D40A
VCOUNT  = $D40B
NMIEN   = $D40E
PENH    = $D40C
PENV    = $D40D
NMIST   = $D40F
NMIRES  = $D40F

param   = $80       ; first parameter
param2  = $81
idx     = $90
ptr     = $92
ret     = $94
out     = $3000

        .segment "CODE"
        jmp vcount_per_line     ; $2000
        jmp nmi_recorder        ; $2003
        jmp cycles_per_line     ; $2006
        jmp colbk_midline       ; $2009
        jmp register_writes_entry ; $200C
        jmp hitclr_midline      ; $200F
        jmp consol_reads        ; $2012
        jmp trig_per_frame      ; $2015
        jmp hpos_midline        ; $2018
        jmp writes_then_reads   ; $201B
        jmp dli_prior           ; $201E
        jmp midline_store       ; $2021
        jmp light_pen           ; $2024
        jmp dl_fetch_off        ; $2027

; VCOUNT read after each WSYNC, from the start of a frame, for 356 lines.
vcount_per_line:
@busy:  lda VCOUNT
        beq @busy
@wait:  lda VCOUNT
        bne @wait
        ldx #0
@l1:    sta WSYNC
        lda VCOUNT
        sta out,x
        inx
        bne @l1
@l2:    sta WSYNC
        lda VCOUNT
        sta out+$100,x
        inx
        cpx #100
        bne @l2
        jmp done

; Display-list and vertical-blank interrupts: VCOUNT and NMIST at every DLI of a
; frame ($3000/$3100), NMIST at the VBI and the frame's DLI count ($3200/$3201).
nmi_recorder:
        lda #<nmi
        sta $FFFA
        lda #>nmi
        sta $FFFB
        lda #0
        sta idx
        lda #$C0
        sta NMIEN
        jmp done
nmi:    pha
        txa
        pha
        bit NMIST
        bpl @vbi
        ldx idx
        lda VCOUNT
        sta out,x
        lda NMIST
        sta out+$100,x
        inc idx
        jmp @end
@vbi:   lda NMIST
        sta out+$200
        lda idx
        sta out+$201
        lda #0
        sta idx
@end:   sta NMIRES
        pla
        tax
        pla
        rti

; Free cycles from the WSYNC point of an even line to the line where VCOUNT
; reaches param: a 14-cycle loop counted in X (low) and Y (high).
cycles_per_line:
        lda VCOUNT
@same:  cmp VCOUNT
        beq @same
        lda VCOUNT
        cmp param2
        bne cycles_per_line
        sta WSYNC
        ldx #0
        ldy #0
@loop:  inx
        bne @l2
        iny
@l2:    lda VCOUNT
        cmp param
        bne @loop
        stx out
        sty out+1
        jmp done

; COLBK written after a WSYNC and param NOPs, on the line after VCOUNT = 60's first.
colbk_midline:
        lda #0
        sta COLBK
        lda #<slide_end
        sec
        sbc param
        sta ptr
        lda #>slide_end
        sbc #0
        sta ptr+1
        ldx #$46
        ldy #0
@w:     lda VCOUNT
        cmp #60
        bne @w
        sta WSYNC
        jmp (ptr)
slide:  .res 40, $EA
slide_end:
        stx COLBK
        sta WSYNC
        sta WSYNC
        sty COLBK
@w2:    lda VCOUNT
        cmp #60
        beq @w2
        jmp colbk_midline

; The register writes below, then after two frames the 16 collision registers to $3000.
writes_then_reads:
        lda #<@back
        sta ret
        lda #>@back
        sta ret+1
        jmp register_writes
@back:  ldx #2
@frame: lda VCOUNT
        cmp #100
        bne @frame
@same:  lda VCOUNT
        cmp #100
        beq @same
        dex
        bne @frame
        ldx #0
@read:  lda $D000,x
        sta out,x
        inx
        cpx #16
        bne @read
        jmp done

; Writes the (address, value) pairs listed from $3800 (address 0 ends), then
; continues at the address in ret (done when entered from the table).
register_writes_entry:
        lda #<done
        sta ret
        lda #>done
        sta ret+1
register_writes:
        ldx #0
@next:  lda $3800,x
        sta ptr
        lda $3801,x
        sta ptr+1
        ora ptr
        bne @write
        jmp (ret)
@write:
        lda $3802,x
        ldy #0
        sta (ptr),y
        inx
        inx
        inx
        jmp @next

; HITCLR in vertical blank, then again at param NOPs after the WSYNC of the line
; after VCOUNT = 16's first (param = 0: no second one); P0PF of the frame to $3000.
hitclr_midline:
        lda #<slide2_end
        sec
        sbc param
        sta ptr
        lda #>slide2_end
        sbc #0
        sta ptr+1
@vb:    lda VCOUNT
        cmp #124
        bne @vb
        sta HITCLR
@w:     lda VCOUNT
        cmp #16
        bne @w
        sta WSYNC
        lda param
        beq hit_skip
        jmp (ptr)
slide2: .res 40, $EA
slide2_end:
        sta HITCLR
hit_skip:  lda VCOUNT
        cmp #100
        bne hit_skip
        lda P0PF
        sta out
        jmp done

; CONSOL read three times in a row.
consol_reads:
        lda CONSOL
        sta out
        lda CONSOL
        sta out+1
        lda CONSOL
        sta out+2
        jmp done

; GRACTL = param, then TRIG0 once per frame into $3000 + frame.
trig_per_frame:
        lda param
        sta GRACTL
        ldx #0
@f:     lda VCOUNT
        cmp #100
        bne @f
        lda TRIG0
        sta out,x
        inx
@f2:    lda VCOUNT
        cmp #100
        beq @f2
        jmp @f

; HPOSP0 = param2 after a WSYNC and param NOPs on the line after VCOUNT = 40's first;
; back to $80 at the next WSYNC.
hpos_midline:
        lda #<slide3_end
        sec
        sbc param
        sta ptr
        lda #>slide3_end
        sbc #0
        sta ptr+1
        ldx param2
        ldy #$80
@w:     lda VCOUNT
        cmp #40
        bne @w
        sta WSYNC
        jmp (ptr)
slide3: .res 40, $EA
slide3_end:
        stx HPOSP0
        sta WSYNC
        sty HPOSP0
@w2:    lda VCOUNT
        cmp #40
        beq @w2
        jmp hpos_midline

; param2 stored at the address in $84/$85 after a WSYNC and param NOPs, on the line
; after VCOUNT = 40's first; the byte at $86 stored there at the next WSYNC.
midline_store:
        lda #<slide4_end
        sec
        sbc param
        sta ptr
        lda #>slide4_end
        sbc #0
        sta ptr+1
        ldy #0
@w:     lda VCOUNT
        cmp #40
        bne @w
        lda param2
        sta WSYNC
        jmp (ptr)
slide4: .res 40, $EA
slide4_end:
        sta ($84),y
        sta WSYNC
        lda $86
        sta ($84),y
ms_w2:  lda VCOUNT
        cmp #40
        beq ms_w2
        jmp midline_store

; Every DLI flips PRIOR between 0 and GTIA 11 ($C0).
dli_prior:
        lda #<@nmi
        sta $FFFA
        lda #>@nmi
        sta $FFFB
        lda #0
        sta $82
        lda #$80
        sta NMIEN
        jmp done
@nmi:   pha
        lda $82
        eor #$C0
        sta $82
        sta PRIOR
        sta NMIRES
        pla
        rti

; GRACTL = 4 (trigger latches on), then at VCOUNT = 120 of the second frame PENH, PENV
; and TRIG0 to $3000-$3002.
light_pen:
        lda #4
        sta GRACTL
        ldx #2
@frame: lda VCOUNT
        cmp #120
        bne @frame
@same:  lda VCOUNT
        cmp #120
        beq @same
        dex
        bne @frame
        lda PENH
        sta out
        lda PENV
        sta out+1
        lda TRIG0
        sta out+2
        jmp done

; Every DLI stores param into DMACTL and counts itself in $3000.
dl_fetch_off:
        lda #<@nmi
        sta $FFFA
        lda #>@nmi
        sta $FFFB
        lda #0
        sta out
        lda #$80
        sta NMIEN
        jmp done
@nmi:   pha
        inc out
        lda param
        sta DMACTL
        sta NMIRES
        pla
        rti

done:   jmp done
