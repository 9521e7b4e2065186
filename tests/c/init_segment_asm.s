; A load chunk of its own with an INITAD trailer, placed before the main program
; chunk by init_segment.cfg.
        .import _loaded

        .segment "INITHDR"
        .word   init_start
        .word   init_end - 1

        .segment "INITCODE"
init_start:
        lda     #$5A
        sta     $06F0
        lda     _loaded         ; the main chunk is not loaded yet
        sta     $06F1
        rts
init_end:

        .segment "INITTRL"
        .word   $02E2
        .word   $02E3
        .word   init_start
