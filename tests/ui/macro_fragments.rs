// Attributes and values handed over as fragments by a `macro_rules!` definition are read as if
// written in place: a wrong keyword or value is reported at the user's tokens in the call, not at
// the fragment's place in the macro.
macro_rules! define {
    ($(#[$a:meta])* $n:ident { $($(#[$fa:meta])* $f:ident: $t:ty),* }) => {
        #[derive(korvu_derive::Serialize)]
        $(#[$a])*
        pub struct $n {
            $($(#[$fa])* pub $f: $t),*
        }
    };
}

define!(
    #[doc = "A point."]
    #[korvu(trasparent)]
    Point {
        #[korvu(renam = "x")] x: i32,
        #[korvu(rename = "why")] y: i32
    }
);

macro_rules! renamed {
    ($n:ident, $name:literal) => {
        #[derive(korvu_derive::Serialize)]
        #[korvu(rename = $name)]
        pub struct $n;
    };
}

renamed!(Unit, 1);
