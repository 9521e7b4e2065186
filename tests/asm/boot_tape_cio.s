; A disk boot record that uses the tape through CIO, as a program does: it opens "C:",
; puts (MODE 0) or gets (MODE 1) LENGTH bytes of a pattern buffer, and closes.
; The test sets MODE in the image before it boots the disk.
;   $0600 = $A5 once done, $0601-$0603 = the statuses of OPEN, PUT/GET and CLOSE
ICCOM  = $0342
ICBAL  = $0344
ICBAH  = $0345
ICBLL  = $0348
ICBLH  = $0349
ICAX1  = $034A
ICAX2  = $034B
CIOV   = $E456
IOCB   = $10
BUFFER = $4000
LENGTH = 300

        .org $3000
        .byte 0, 3
        .word $3000
        .word done
        jmp start
mode:   .byte 0                 ; byte 9 of the image: 0 saves, 1 loads

; the pattern i * 7 + 3 to save (its second page repeats the first), zeros to load over
start:  ldx #0
fill:   lda #0
        ldy mode
        bne store
        txa
        asl a
        asl a
        asl a
        stx $F0
        sec
        sbc $F0
        clc
        adc #3
store:  sta BUFFER,x
        sta BUFFER+256,x
        inx
        bne fill

open:   ldx #IOCB
        lda #3
        sta ICCOM,x
        lda #<name
        sta ICBAL,x
        lda #>name
        sta ICBAH,x
        lda #8                  ; write
        ldy mode
        beq @dir
        lda #4                  ; read
@dir:   sta ICAX1,x
        lda #$80                ; short gaps between records
        sta ICAX2,x
        jsr CIOV
        sty $0601
        ldx #IOCB
        lda #11                 ; put characters
        ldy mode
        beq @cmd
        lda #7                  ; get characters
@cmd:   sta ICCOM,x
        lda #<BUFFER
        sta ICBAL,x
        lda #>BUFFER
        sta ICBAH,x
        lda #<LENGTH
        sta ICBLL,x
        lda #>LENGTH
        sta ICBLH,x
        jsr CIOV
        sty $0602
        ldx #IOCB
        lda #12                 ; close
        sta ICCOM,x
        jsr CIOV
        sty $0603
        lda #$A5
        sta $0600
done:   jmp done

name:   .byte "C:", $9B

        .res $3180 - *, 0
