fn main() {
    println!("korvu-demo: nothing to show yet");
}
