! Writes the reference tables of the formatting module's tests: how gfortran
! writes numbers with the edit descriptors the program uses, and how it reads
! G14.8 fields. Run through tools/gen_format_cases.sh; the output is checked in.
!
! Write table: a header line "#, value, descriptors..." and then one value a
! line: kind <TAB> value <TAB> |text| for each descriptor of the header.
!   kind 4 or 8 (REAL(4), REAL(8)) with the value as a C99 hex float,
!   or I (a second block) with the value in decimal.
! Read table:  |field| <TAB> REAL(4) result <TAB> REAL(8) result
!   each result a C99 hex float, or ERR when the read fails.
module cases
  use, intrinsic :: iso_fortran_env, only: int32, int64, real32, real64
  implicit none
  integer(int64) :: seed = 20261222_int64
  character(5), parameter :: rdesc(11) = [character(5) :: 'G14.8', 'G14.6', 'G13.7', &
       'G12.6', 'G12.5', 'G12.4', 'G11.5', 'G11.4', 'E14.8', 'F9.3', 'F6.3']
  character(2), parameter :: idesc(4) = [character(2) :: 'I1', 'I2', 'I3', 'I5']
  integer :: wu, ru
contains
  ! Deterministic 53-bit uniform in [0, 1): a 64-bit LCG, top bits.
  real(real64) function rnd()
    seed = seed * 6364136223846793005_int64 + 1442695040888963407_int64
    rnd = real(ishft(seed, -11), real64) * 2.0_real64**(-53)
  end function

  character(40) function hex4(x)
    real(real32), intent(in) :: x
    integer(int32) :: b, ef, fr
    character(8) :: h
    b = transfer(x, 0_int32)
    ef = ibits(b, 23, 8)
    fr = ibits(b, 0, 23)
    if (ef == 255) then
      if (fr /= 0) then
        hex4 = 'nan'
      else if (b < 0) then
        hex4 = '-inf'
      else
        hex4 = 'inf'
      end if
      return
    end if
    write(h, '(Z6.6)') fr * 2
    if (ef == 0 .and. fr == 0) then
      hex4 = '0x0p+0'
    else if (ef == 0) then
      hex4 = '0x0.' // h(1:6) // 'p-126'
    else
      hex4 = '0x1.' // h(1:6) // 'p' // itoa(ef - 127)
    end if
    if (b < 0) hex4 = '-' // hex4
  end function

  character(40) function hex8(x)
    real(real64), intent(in) :: x
    integer(int64) :: b, ef, fr
    character(13) :: h
    b = transfer(x, 0_int64)
    ef = ibits(b, 52, 11)
    fr = ibits(b, 0, 52)
    if (ef == 2047) then
      if (fr /= 0) then
        hex8 = 'nan'
      else if (b < 0) then
        hex8 = '-inf'
      else
        hex8 = 'inf'
      end if
      return
    end if
    write(h, '(Z13.13)') fr
    if (ef == 0 .and. fr == 0) then
      hex8 = '0x0p+0'
    else if (ef == 0) then
      hex8 = '0x0.' // h // 'p-1022'
    else
      hex8 = '0x1.' // h // 'p' // itoa(int(ef) - 1023)
    end if
    if (b < 0) hex8 = '-' // hex8
  end function

  character(12) function itoa(i)
    integer, intent(in) :: i
    write(itoa, '(SP,I0)') i
  end function

  subroutine put8(x)
    real(real64), intent(in) :: x
    call putrow('8', hex8(x), x)
  end subroutine

  subroutine put4(x)
    real(real32), intent(in) :: x
    call putrow('4', hex4(x), real(x, real64))
  end subroutine

  ! One row: the texts of every descriptor. A REAL(4) value is written from a
  ! REAL(4) variable, so the writes go through gfortran's single-precision path.
  subroutine putrow(kind, hex, x)
    character(*), intent(in) :: kind, hex
    real(real64), intent(in) :: x
    character(40) :: t
    character(400) :: row
    real(real32) :: y
    integer :: k
    row = kind // achar(9) // trim(hex)
    y = real(x, real32)
    do k = 1, size(rdesc)
      if (kind == '4') then
        write(t, '(' // trim(rdesc(k)) // ')') y
      else
        write(t, '(' // trim(rdesc(k)) // ')') x
      end if
      row = trim(row) // achar(9) // '|' // t(1:width(rdesc(k))) // '|'
    end do
    write(wu, '(A)') trim(row)
  end subroutine

  ! A value as both kinds (the REAL(4) one is the nearest float).
  subroutine put(x)
    real(real64), intent(in) :: x
    call put8(x)
    if (abs(x) <= real(huge(1.0_real32), real64) .or. x /= x) call put4(real(x, real32))
  end subroutine

  subroutine puti(v)
    integer(int64), intent(in) :: v
    character(20) :: t, n
    character(200) :: row
    integer :: k
    write(n, '(I0)') v
    row = 'I' // achar(9) // trim(n)
    do k = 1, size(idesc)
      write(t, '(' // trim(idesc(k)) // ')') v
      row = trim(row) // achar(9) // '|' // t(1:width(idesc(k))) // '|'
    end do
    write(wu, '(A)') trim(row)
  end subroutine

  integer function width(desc)
    character(*), intent(in) :: desc
    integer :: p
    p = index(desc, '.')
    if (p == 0) p = len_trim(desc) + 1
    read(desc(2:p - 1), *) width
  end function

  subroutine getr(field)
    character(*), intent(in) :: field
    character(14) :: f
    real(real32) :: a
    real(real64) :: b
    integer :: ios
    character(40) :: ta, tb
    f = field
    read(f, '(G14.8)', iostat=ios) a
    ta = 'ERR'
    if (ios == 0) ta = hex4(a)
    read(f, '(G14.8)', iostat=ios) b
    tb = 'ERR'
    if (ios == 0) tb = hex8(b)
    write(ru, '(A)') '|' // f // '|' // achar(9) // trim(ta) // achar(9) // trim(tb)
  end subroutine
end module

program gen_format_cases
  use cases
  implicit none
  real(real64) :: x, zero, p
  real(real32) :: y
  integer :: i, k, n, j
  character(14) :: f
  character(16) :: digits
  character(8), parameter :: wfmt(6) = [character(8) :: '(G14.8)', '(E14.8)', &
       '(ES14.6)', '(F14.5)', '(G14.3)', '(F14.9)']
  character(*), parameter :: hand(*) = [character(14) :: &
       '', ' 12.5', '-0.25', ' 3.E-12', ' 125.E3', '1.E+05', '1.5D2', '1.5d2', &
       '1.5+3', '1.5-3', '12345', '-12345', '1', '123456789', '12345E2', &
       '1 2', ' 1 . 5 ', '1.5 E 2', '1.5E 2', '-', '+', '.', '-.', 'E5', '1.5E', &
       '1.5E-', '1.5E+', 'abc', '1.5x', '1.2.3', '--1', '1-', '1.5Q2', '1.5e2', &
       'NaN', 'nan', 'Inf', '-Inf', 'Infinity', '-Infinity', 'inf(x)', 'NaN()', &
       '1e50', '1.e50', '-1.e50', '1.e39', '3.4028235e38', '3.4028236e38', &
       '1.e-39', '1.e-45', '1.e-46', '1.e-50', '1.e-400', '1.e400', '1.e9999', &
       '1.e10000', '0.1', '.1', '-.1', '+.1', '0.0', '-0.0', '-0.', '0.', &
       '0.10000000', '9.9999999', '0.33333333333', '16777217.', '16777217', &
       '2.0000001', '1.00000005960464477539', '0.1234567890123', &
       '1,5', '1;5', '1.5e2.', '  -  1.5', '1.5 -3', '9999999999999.', &
       '99999999999999', '0.00000000001', 'D5', '.E5', '1.5E+ 3', '-1.5E-0']
  character(80) :: wpath, rpath

  call get_command_argument(1, wpath)
  call get_command_argument(2, rpath)
  open(newunit=wu, file=trim(wpath), status='replace', action='write')
  open(newunit=ru, file=trim(rpath), status='replace', action='write')

  ! --- Write cases: hand-picked edges, both kinds. ---
  write(wu, '(A)', advance='no') '#' // achar(9) // 'value'
  do k = 1, size(rdesc)
    write(wu, '(A)', advance='no') achar(9) // trim(rdesc(k))
  end do
  write(wu, '(A)') ''
  zero = 0.0_real64
  call put(zero)
  call put(-zero)
  call put(0.1_real64)
  call put(-0.1_real64)
  call put8(real(0.1_real32, real64))
  call put(1.0_real64)
  call put(-1.0_real64)
  call put(0.5_real64)
  call put(0.125_real64)
  call put(0.0625_real64)
  call put(0.1875_real64)
  call put(2.5_real64)
  call put(1.0005_real64)
  call put(9.99999995_real64)
  call put(9.9999999_real64)
  call put(9.99999994_real64)
  call put(9.9999995_real64)
  call put(0.099999999_real64)
  call put(0.0999999994_real64)
  call put(0.0999999996_real64)
  call put(0.09999995_real64)
  call put(0.0999995_real64)
  call put(99999999.5_real64)
  call put(99999999.4_real64)
  call put(99999999.0_real64)
  call put(100000000.0_real64)
  call put(999999.5_real64)
  call put(999999.4_real64)
  call put(99999.95_real64)
  call put(9999.995_real64)
  call put(12345678.0_real64)
  call put(123456789.0_real64)
  call put(1.0e-38_real64)
  call put(3.4e38_real64)
  call put(-3.4e38_real64)
  call put(1.0e-40_real64)
  call put(1.0e-45_real64)
  call put(1.0e-300_real64)
  call put(1.0e300_real64)
  call put(-1.0e300_real64)
  call put(1.0e100_real64)
  call put(9.9999999999e99_real64)
  call put(1.0e-99_real64)
  call put(1.0e-100_real64)
  call put(0.99999999e-99_real64)
  call put(1.0e99_real64)
  call put(huge(1.0_real64))
  call put(tiny(1.0_real64))
  call put(nearest(0.0_real64, 1.0_real64))
  call put8(real(huge(1.0_real32), real64))
  call put8(real(tiny(1.0_real32), real64))
  call put(999.9995_real64)
  call put(-999.9995_real64)
  call put(99.9995_real64)
  call put(9.9995_real64)
  call put(-9.9995_real64)
  call put(99999.9994_real64)
  call put(99999.9996_real64)
  call put(-99999.9994_real64)
  call put(0.0005_real64)
  call put(-0.0005_real64)
  call put(0.0004999_real64)
  call put(-0.0004_real64)
  call put(3.14159265358979_real64)
  call put(-2.718281828459045_real64)
  call put(1.0_real64 / 3.0_real64)
  call put(2.0_real64 / 3.0_real64)
  call put(5.0_real64)
  call put(20.0_real64)
  call put(1.0e7_real64)
  call put(1.0e8_real64)
  call put(-1.0e8_real64)
  ! Infinities and NaN.
  x = huge(1.0_real64)
  call put(x * 10.0_real64)
  call put(-x * 10.0_real64)
  p = 0.0_real64
  call put(p / p)
  ! Around every power of ten: the power, its neighbours and the G boundary
  ! (10**k rounded to 4..8 significant digits).
  do k = -6, 10
    x = 10.0_real64**k
    call put(x)
    call put(nearest(x, -1.0_real64))
    call put(nearest(x, 1.0_real64))
    do n = 4, 8
      p = x * (1.0_real64 - 0.5_real64 * 10.0_real64**(-n))
      call put8(p)
      call put8(nearest(p, -1.0_real64))
      call put8(nearest(p, 1.0_real64))
    end do
    y = real(x, real32)
    call put4(nearest(y, -1.0_real32))
    call put4(nearest(y, 1.0_real32))
  end do
  ! Exact ties at the last digit of F9.3 / F6.3 and the G forms.
  do i = 1, 40
    x = real(i, real64) / 16.0_real64
    call put(x)
    call put(-x)
  end do
  do i = 1, 20
    call put(real(i, real64) * 0.5_real64 + 1.0e7_real64)
  end do

  ! --- Write cases: pseudo-random magnitudes 1e-40 .. 1e40. ---
  do i = 1, 600
    x = (1.0_real64 + 9.0_real64 * rnd()) * 10.0_real64**(int(81.0_real64 * rnd()) - 41)
    if (rnd() < 0.5_real64) x = -x
    if (i <= 300) then
      call put8(x)
    else if (abs(x) < real(huge(1.0_real32), real64)) then
      call put4(real(x, real32))
    end if
  end do
  ! In the range of the fixed forms, where their digits show.
  do i = 1, 200
    x = (1.0_real64 + 9.0_real64 * rnd()) * 10.0_real64**(int(10.0_real64 * rnd()) - 5)
    if (rnd() < 0.5_real64) x = -x
    call put(x)
  end do

  ! --- Integer cases. ---
  write(wu, '(A)') '#' // achar(9) // 'value' // achar(9) // 'I1' // achar(9) // 'I2' &
       // achar(9) // 'I3' // achar(9) // 'I5'
  do i = -12, 12
    call puti(int(i, int64))
  end do
  call puti(99_int64)
  call puti(100_int64)
  call puti(-99_int64)
  call puti(-100_int64)
  call puti(999_int64)
  call puti(1000_int64)
  call puti(-999_int64)
  call puti(9999_int64)
  call puti(-9999_int64)
  call puti(-10000_int64)
  call puti(99999_int64)
  call puti(100000_int64)
  call puti(2147483647_int64)
  call puti(-2147483648_int64)
  call puti(huge(1_int64))
  call puti(-huge(1_int64) - 1_int64)
  do i = 1, 40
    call puti(int((rnd() - 0.5_real64) * 10.0_real64**(1 + int(6.0_real64 * rnd())), int64))
  end do

  ! --- Read cases: hand-picked fields. ---
  do i = 1, size(hand)
    call getr(hand(i))
  end do
  ! Values written with several formats, read back.
  do i = 1, 200
    x = (1.0_real64 + 9.0_real64 * rnd()) * 10.0_real64**(int(81.0_real64 * rnd()) - 41)
    if (rnd() < 0.5_real64) x = -x
    j = 1 + int(6.0_real64 * rnd())
    write(f, wfmt(j)) x
    call getr(f)
  end do
  ! Digit strings of up to 13 digits with the point anywhere (or none) and an
  ! exponent now and then: the float read must round once, not twice.
  do i = 1, 300
    n = 1 + int(13.0_real64 * rnd())
    do k = 1, n
      digits(k:k) = achar(48 + int(10.0_real64 * rnd()))
    end do
    j = int(real(n + 2, real64) * rnd())
    if (j >= 1 .and. j <= n) then
      f = digits(1:j) // '.' // digits(j + 1:n)
    else
      f = digits(1:n)
    end if
    if (rnd() < 0.3_real64 .and. len_trim(f) <= 10) then
      write(f(len_trim(f) + 1:), '(A,SP,I0)') 'E', int(80.0_real64 * rnd()) - 40
    end if
    if (rnd() < 0.3_real64) f = '-' // f
    if (rnd() < 0.5_real64) f = adjustr(f)
    call getr(f)
  end do
  ! Halfway cases between adjacent floats, written in full: a read through
  ! double would round them twice.
  do i = 1, 60
    y = real((1.0_real64 + 9.0_real64 * rnd()) * 10.0_real64**(int(20.0_real64 * rnd()) - 10), &
             real32)
    x = (real(y, real64) + real(nearest(y, 1.0_real32), real64)) / 2.0_real64
    write(f, '(ES14.7)') x
    call getr(f)
    write(f, '(ES14.7)') nearest(x, 1.0_real64)
    call getr(f)
  end do
  close(wu)
  close(ru)
end program
