% The order-10 modelling study of tools/perf/study10.keys done in GNU Octave
% with its control package, as a user of both would: close the unit loop,
% the step response (its residues and a table), the frequency
% characteristics, the Mikhailov curve with the roots of X and Y, the error
% coefficients, and every result saved to one file.
%   octave-cli --norc --quiet study10.m OUTFILE
pkg load control
args = argv();
out = 'study10-octave.txt';
if numel(args) >= 1
  out = args{1};
end

num = 100000;
den = [1 55 1320 18150 157773 902055 3416930 8409500 12753576 10628640 3628800];
G = tf(num, den);
T = feedback(G, 1);
[cn, cd] = tfdata(T, 'v');
f = fopen(out, 'w');

% Step response: h(t) as a sum of exponentials, and its table.
[r, p, k] = residue(cn, conv(cd, [1 0]));
tk = 3.368;
t = linspace(0, tk, 50)';
h = step(T, t);
fprintf(f, 'Step response\n');
fprintf(f, '%12.4e %12.4e %12.4e %12.4e\n', [real(r) imag(r) real(p) imag(p)]');
fprintf(f, '%12.4g %12.4e\n', [t h]');

% Frequency characteristics of the closed loop.
w = linspace(0, 3.902, 34)';
[mag, pha] = bode(T, w);
resp = squeeze(freqresp(T, w));
fprintf(f, 'Frequency characteristics\n');
fprintf(f, '%12.4g %12.4e %12.4g %12.4e %12.4e\n', ...
        [w squeeze(mag) squeeze(pha) real(resp) imag(resp)]');

% Mikhailov curve of the characteristic polynomial, and the roots of X, Y.
n = numel(cd) - 1;
D = cd(end:-1:1);            % by rising power of s
jw = (1i) .^ (0:n);
X = zeros(1, n + 1);
Y = zeros(1, n + 1);
for q = 0:n
  if mod(q, 2) == 0
    X(q + 1) = real(jw(q + 1)) * D(q + 1);
  else
    Y(q + 1) = imag(jw(q + 1)) * D(q + 1);
  end
end
wm = linspace(0, 3.902, 34)';
fprintf(f, 'Mikhailov curve\n');
fprintf(f, '%12.4g %12.4e %12.4e\n', ...
        [wm polyval(X(end:-1:1), wm) polyval(Y(end:-1:1), wm)]');
fprintf(f, 'Roots of X: %s\n', mat2str(sort(roots(X(end:-1:1))), 8));
fprintf(f, 'Roots of Y: %s\n', mat2str(sort(roots(Y(end:-1:1))), 8));

% Error coefficients: the series of Fe(s) = 1 / (1 + W(s)) in rising s.
[en, ed] = tfdata(feedback(tf(1), G), 'v');
a = en(end:-1:1);
b = ed(end:-1:1);
m = 21;
a(end + 1:m) = 0;
c = zeros(1, m);
for q = 1:m
  acc = a(q);
  for j = 1:q - 1
    if q - j + 1 <= numel(b)
      acc = acc - c(j) * b(q - j + 1);
    end
  end
  c(q) = acc / b(1);
end
fprintf(f, 'Error coefficients\n');
fprintf(f, 'c%d/(%d!) = %.8e\n', [0:m - 1; 0:m - 1; c]);

% The coefficients themselves.
fprintf(f, 'W(s)\n%s\n%s\n', mat2str(num), mat2str(den));
fclose(f);
