; Steps for the monitor on a running machine: a call to step over, a subroutine called
; from a subroutine to return from, a BRK, then a loop. Nothing else runs: interrupts
; are off. The test relies on the addresses asserted below.
NMIEN = $D40E

        .segment "CODE"
start:  sei
        lda #0
        sta NMIEN
        ldx #$FF
        txs
        lda #$11
call:   jsr add22
after:  sta $80
        jsr outer
stop:   brk
        .byte $EA       ; the byte BRK skips
        inc $81
spin:   jmp spin

add22:  clc
        adc #$22
        rts

outer:  jsr add22
back:   rts

        .assert start = $2000, lderror, "monitor_steps: start moved"
        .assert call = $200B, lderror, "monitor_steps: call moved"
        .assert after = $200E, lderror, "monitor_steps: after moved"
        .assert stop = $2013, lderror, "monitor_steps: stop moved"
        .assert add22 = $201A, lderror, "monitor_steps: add22 moved"
        .assert outer = $201E, lderror, "monitor_steps: outer moved"
        .assert back = $2021, lderror, "monitor_steps: back moved"
