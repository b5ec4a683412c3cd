#pragma once
// What a page's controls and the page itself know of a form: the number
// that names its elements ("kestrin-form-N", its client area
// "kestrin-form-N-client", which holds the controls).
class TForm;

int FormNumberOf(const TForm& Form);
