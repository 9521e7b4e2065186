; A mode-F picture with its own colours, shown through the OS's shadow registers:
; 96 lines of a pattern that changes every byte, on a blue field with a red border.
        .setcpu "6502"

SDMCTL  = $022F
SDLSTL  = $0230
COLOR1  = $02C5
COLOR2  = $02C6
COLOR4  = $02C8
screen  = $3000
dlist   = $2800

        .segment "CODE"
start:  sei
        lda #0
        sta SDMCTL              ; no DMA while the list is built
        ldx #0
dl:     lda dltab,x
        sta dlist,x
        inx
        cpx #dlend-dltab
        bne dl
        ldy #96                 ; 96 mode-F lines follow the LMS line
        lda #$0F
more:   sta dlist,x
        inx
        dey
        bne more
        lda #$41                ; JVB back to the top
        sta dlist,x
        lda #<dlist
        sta dlist+1,x
        lda #>dlist
        sta dlist+2,x

        ldx #0                  ; 97 lines x 40 bytes: byte n holds n * 7
        lda #0
fill:   sta screen,x
        sta screen+$100,x
        sta screen+$200,x
        sta screen+$300,x
        sta screen+$400,x
        sta screen+$500,x
        sta screen+$600,x
        sta screen+$700,x
        sta screen+$800,x
        sta screen+$900,x
        sta screen+$A00,x
        sta screen+$B00,x
        sta screen+$C00,x
        sta screen+$D00,x
        sta screen+$E00,x
        clc
        adc #7
        inx
        bne fill

        lda #$0E
        sta COLOR1              ; pixels: the field's hue at luminance E
        lda #$94
        sta COLOR2              ; the field
        lda #$36
        sta COLOR4              ; the border
        lda #<dlist
        sta SDLSTL
        lda #>dlist
        sta SDLSTL+1
        lda #$22
        sta SDMCTL              ; normal width, display list DMA
        cli
halt:   jmp halt

dltab:  .byte $70, $70, $70, $4F, <screen, >screen
dlend:
