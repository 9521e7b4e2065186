; A memory image for the monitor's command tests: code whose operands name hardware
; registers and OS variables, a counted loop, undocumented opcodes, text and a
; display list.
DMACTL = $D400
M0PF   = $D000
CIOV   = $E456
DOSVEC = $0A

        .segment "CODE"
start:  lda #$05
        sta DMACTL
        lda M0PF        ; read and write names of one address
        sta M0PF
        jsr CIOV
        ldx #$00
copy:   lda text,x
        sta $0400,x
        inx
        cpx #$10
        bne copy
        jmp (DOSVEC)
        .byte $1A       ; NOP, undocumented
        .byte $EB, $07  ; SBC #, undocumented
        .byte $02       ; a jam
        lda ($12),y
        sta $D20A       ; SKREST
        lda $D20A       ; RANDOM
        bcc start
        rts

        .segment "TEXT"
text:   .byte "Korbelin", $60, $1F, $7A, $7B, "ab ", $9B

        .segment "DLIST"
dlist:  .byte $70, $70, $F0                 ; blank lines, the last with a DLI
        .byte $42, $00, $38, $42, $00, $38  ; two LMS lines at one address
        .byte $42, $28, $38                 ; and one elsewhere
        .byte $02, $02, $02                 ; mode 2 three times
        .byte $B4                           ; DLI, VSCROL, HSCROL, mode 4
        .byte $01, <jump, >jump             ; a jump
        .res 4, $00
jump:   .byte $0F
        .byte $41, <dlist, >dlist           ; wait for the vertical blank

        .assert copy = $2010, lderror, "monitor_image: copy moved"
        .assert jump = $3017, lderror, "monitor_image: jump moved"
