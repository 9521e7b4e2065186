; A two-sector boot record for the program's window test. It shows a blank text screen
; of its own whose field colour tells whether the joystick's trigger was pressed since
; the program started (red before, green after, and $0600 = 1), and whose border tells
; whether the machine has extended memory (blue without, yellow with).
SDMCTL = $022F
SDLSTL = $0230
COLOR2 = $02C6
COLOR4 = $02C8
CHBAS  = $02F4
STRIG0 = $0284
PORTB  = $D301
DMACTL = $D400
DLISTL = $D402
CHBASE = $D409
marker = $0600
probe  = $4000
screen = $3400
RED    = $34
GREEN  = $C8
BLUE   = $84
YELLOW = $EA

        .org $3000
        .byte 0, 2
        .word $3000
        .word done
start:  lda #0
        sta marker
        lda #RED
        sta COLOR2
        ; a byte written through bank 0 of extended memory leaves main memory alone
        lda PORTB
        tay
        lda #$55
        sta probe
        tya
        and #$E3
        sta PORTB
        lda #$AA
        sta probe
        sty PORTB
        ldx #BLUE
        lda probe
        cmp #$55
        bne plain
        ldx #YELLOW
plain:  stx COLOR4
        ; 24 blank rows of text under the OS font, in the registers and their shadows
        lda #0
        tax
clear:  sta screen,x
        sta screen+$100,x
        sta screen+$200,x
        sta screen+$300,x
        inx
        bne clear
        lda #$E0
        sta CHBAS
        sta CHBASE
        lda #<dlist
        sta SDLSTL
        sta DLISTL
        lda #>dlist
        sta SDLSTL+1
        sta DLISTL+1
        lda #$22
        sta SDMCTL
        sta DMACTL
wait:   lda STRIG0
        bne wait
        lda #GREEN
        sta COLOR2
        lda #1
        sta marker
halt:   jmp halt
done:   rts

dlist:  .byte $70, $70, $70, $42
        .word screen
        .res 23, $02
        .byte $41
        .word dlist
